// tabrook-cli tables: the database's tables in its own order.
#include "engine/dao/dao.h"
#include "tools/cli.h"

namespace tabrook::cli {

// Opens the database named by the one positional argument and prints a table name per line, in the
// collection's order, passing over system tables unless --system is given.
int runTables(const Args& args, std::ostream& out) {
    ParsedArgs parsed = parseArgs(args, {"--system"}, 1, 1);
    Database db = DBEngine::instance().OpenDatabase(parsed.positional[0], true, true);
    TableDefs defs = db.TableDefs();
    for (int i = 0; i < defs.Count(); ++i) {
        TableDef table = defs[i];
        if (table.IsSystem() && !parsed.has("--system")) continue;
        out << table.Name() << "\n";
    }
    db.Close();
    return 0;
}

}  // namespace tabrook::cli
