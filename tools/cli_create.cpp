// tabrook-cli create: a new, empty database file.
#include "engine/dao/dao.h"
#include "tools/cli.h"

namespace tabrook::cli {

int runCreate(const Args& args, std::ostream& out) {
    ParsedArgs parsed = parseArgs(args, {}, 1, 1);
    Database db = DBEngine::instance().CreateDatabase(parsed.positional[0]);
    db.Close();
    out << "created " << parsed.positional[0] << "\n";
    return 0;
}

}  // namespace tabrook::cli
