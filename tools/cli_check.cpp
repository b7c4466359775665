// tabrook-cli check: the consistency check of a closed database, one problem a line.
#include "engine/maint/check_database.h"
#include "tools/cli.h"
#include "tools/progress_vfs.h"

namespace tabrook::cli {

// Checks one database through a ProgressVfs whose scope ends before the results are printed. The
// exit status is 1 when problems exist, with or without --quiet.
int runCheck(const Args& args, std::ostream& out) {
    ParsedArgs parsed = parseArgs(args, {"--quiet"}, 1, 1);
    std::vector<std::string> problems;
    {
        ProgressVfs vfs("checking", parsed.positional[0]);
        problems = checkDatabase(vfs, parsed.positional[0]);
    }
    if (!parsed.has("--quiet"))
        for (const std::string& problem : problems) out << problem << "\n";
    // With --quiet an empty list prints "0 problems"; without it, "no problems".
    if (parsed.has("--quiet") || !problems.empty())
        out << problems.size() << (problems.size() == 1 ? " problem" : " problems") << "\n";
    else
        out << "no problems\n";
    return problems.empty() ? 0 : 1;
}

}  // namespace tabrook::cli
