// tabrook-cli compact and repair: the engine's maintenance of closed databases, with a progress
// bar by the source file's bytes read when standard error is a terminal.
#include "engine/maint/compact_database.h"
#include "engine/maint/repair_database.h"
#include "tools/cli.h"
#include "tools/progress_vfs.h"

namespace tabrook::cli {

int runCompact(const Args& args, std::ostream& out) {
    ParsedArgs parsed = parseArgs(args, {}, 2, 2);
    {
        ProgressVfs vfs("compacting", parsed.positional[0]);
        compactDatabase(vfs, parsed.positional[0], parsed.positional[1]);
    }
    out << "compacted " << parsed.positional[0] << " into " << parsed.positional[1] << "\n";
    return 0;
}

int runRepair(const Args& args, std::ostream& out) {
    ParsedArgs parsed = parseArgs(args, {}, 1, 1);
    RepairReport report;
    {
        ProgressVfs vfs("repairing", parsed.positional[0]);
        report = repairDatabase(vfs, parsed.positional[0]);
    }
    for (const std::string& line : report.lines()) out << line << "\n";
    return 0;
}

}  // namespace tabrook::cli
