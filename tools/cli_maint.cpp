// tabrook-cli compact and repair: the engine's maintenance of closed databases.
#include "engine/dao/dao.h"
#include "tools/cli.h"

namespace tabrook::cli {

int runCompact(const Args& args, std::ostream& out) {
    ParsedArgs parsed = parseArgs(args, {}, 2, 2);
    DBEngine::instance().CompactDatabase(parsed.positional[0], parsed.positional[1]);
    out << "compacted " << parsed.positional[0] << " into " << parsed.positional[1] << "\n";
    return 0;
}

int runRepair(const Args& args, std::ostream& out) {
    ParsedArgs parsed = parseArgs(args, {}, 1, 1);
    for (const std::string& line : DBEngine::instance().RepairDatabase(parsed.positional[0])) out << line << "\n";
    return 0;
}

}  // namespace tabrook::cli
