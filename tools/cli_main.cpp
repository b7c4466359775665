// tabrook-cli: the engine from the command line, for scripting and checks.
#include <iostream>

#include "engine/value/engine_error.h"
#include "tools/cli.h"

namespace tabrook::cli {

// Holds the table of verbs and the program's entry point, which dispatches through it. main
// answers the general help and version requests itself, then finds the verb by name, shows its
// usage or runs it with the remaining arguments, and turns exceptions into messages and exit
// statuses. The same table supplies the general usage text, so one entry gives a verb its
// dispatch, its summary and its help. It is built on the first call and shared by later ones.
const std::vector<Verb>& verbs() {
    // The entries follow the member order of Verb: name, summary, usage, function. The first three
    // are all plain strings, so swapping two of them would still compile. The order of the entries
    // is the order in which the general usage lists them.
    static const std::vector<Verb> all = {
        {"tables", "list the tables of a database",
         "usage: tabrook-cli tables [--system] FILE\n"
         "Lists the user tables of FILE, one a line, in the database's order.\n"
         "  --system   list the system tables too\n",
         runTables},
        {"schema", "show the fields, indexes and relationships of tables",
         "usage: tabrook-cli schema [--system] [--sql DIALECT] FILE [TABLE]\n"
         "Shows each user table (or TABLE alone) with its fields (type, size, attributes) and its\n"
         "indexes (field text, unique, primary), then the database's relationships.\n"
         "  --system        show the system tables too\n"
         "  --sql DIALECT   print CREATE TABLE / CREATE INDEX statements instead, with the primary\n"
         "                  keys and the enforced relationships as foreign keys, every name quoted:\n"
         "                  DIALECT is sqlite, postgres or jet\n",
         runSchema},
        {"export", "write a table's rows as CSV or JSON lines",
         "usage: tabrook-cli export [--json] [--delimiter C] [--no-header] [--date-format F] FILE TABLE\n"
         "Writes TABLE as CSV to standard output: a header row of field names, then one line a\n"
         "record. Texts are in double quotes with quotes doubled, Null is an empty cell, dates are\n"
         "YYYY-MM-DD HH:MM:SS, binary data is hex, numbers use \".\" as the decimal point.\n"
         "  --json           one JSON object a record instead (Null is null, Yes/No true/false)\n"
         "  --delimiter C    separate the cells by C (one character, or 'tab') instead of ','\n"
         "  --no-header      leave out the row of field names\n"
         "  --date-format F  write dates by F: %Y %m %d %H %M %S and %% (default %Y-%m-%d %H:%M:%S)\n",
         runExport},
        {"create", "make a new, empty database",
         "usage: tabrook-cli create FILE\n"
         "Creates FILE as a new, empty Jet 3 database; refused (3204) when FILE exists.\n",
         runCreate},
        {"import", "add CSV rows to a table, creating it when missing",
         "usage: tabrook-cli import [--types T1,T2,...] FILE TABLE CSV\n"
         "Adds the rows of CSV (a header row of field names, then one line a record) to TABLE in\n"
         "one transaction: a value that does not convert stops the import with its line and\n"
         "column, and nothing is imported then. A missing TABLE is created with the fields of the\n"
         "header row, their types guessed from the data (Long, Double, Date, Text or Memo) or given\n"
         "with --types, one a column: Boolean, Byte, Integer, Long, Counter, Currency, Single,\n"
         "Double, Date, Text(n), Memo, Binary(n), LongBinary, GUID. An empty cell is Null; \"\" is an\n"
         "empty text.\n",
         runImport},
        {"check", "check a database's consistency",
         "usage: tabrook-cli check [--quiet] FILE\n"
         "Reads every page of FILE once: header, catalog, table definitions, usage maps, rows, long\n"
         "values and indexes. Each problem is printed on its own line, naming the table and page;\n"
         "the exit status is 0 when there is none, 1 otherwise.\n"
         "  --quiet   print only the number of problems\n",
         runCheck},
        {"compact", "write a compacted copy of a database",
         "usage: tabrook-cli compact SRC DST\n"
         "Copies every table of SRC with its rows, long values and indexes into the new file DST,\n"
         "pages full and in order, deleted space gone. DST must not exist (3204); SRC is only read.\n",
         runCompact},
        {"repair", "rebuild a damaged database from what reads",
         "usage: tabrook-cli repair FILE\n"
         "Rebuilds FILE from every row that still reads (a value that does not becomes Null),\n"
         "with its indexes, maps and counts rebuilt, and reports table by table what was kept and\n"
         "what was lost. The original is kept beside it as FILE.bak.\n",
         runRepair},
        {"sql", "run SQL statements",
         "usage: tabrook-cli sql [--plan] FILE SQL\n"
         "       tabrook-cli sql [--plan] -f SCRIPT FILE\n"
         "Runs the Jet SQL statement SQL on FILE, or the statements of the file SCRIPT (- for\n"
         "standard input) one after another, split at each \";\" that is not inside a text, a date\n"
         "or a bracketed name. A SELECT prints its rows as CSV, as export writes them; INSERT,\n"
         "UPDATE, DELETE, SELECT ... INTO and the CREATE, ALTER and DROP statements print the\n"
         "number of rows affected. Each statement is a transaction of its own: the first that\n"
         "fails stops the run with its error and line, and changes nothing itself.\n"
         "  -f, --file SCRIPT   the statements to run\n"
         "  --plan              print the plan chosen for each SELECT (tables scanned, indexes\n"
         "                      used) instead of running it\n",
         runSql},
    };
    return all;
}

namespace {

void printUsage(std::ostream& out) {
    out << "usage: tabrook-cli VERB [OPTIONS] ARGS...\n"
           "       tabrook-cli --version\n"
           "Reads and writes Jet 3 database files (.mdb).\n\nVerbs:\n";
    // Pads the names to a column of 10: "tables" has 6 characters and gets 4 spaces. A name must
    // not be longer than 10, because the unsigned subtraction would wrap round to a huge count.
    for (const Verb& verb : verbs()) out << "  " << verb.name << std::string(10 - std::string(verb.name).size(), ' ') << verb.summary << "\n";
    out << "\nRun 'tabrook-cli VERB --help' for a verb's options.\n"
           "Errors are written to standard error as 'error NNNN: text' with a non-zero exit status.\n";
}

}  // namespace
}  // namespace tabrook::cli

int main(int argc, char** argv) {
    using namespace tabrook::cli;
    // Must come before any input or output on the standard streams. It lets the C++ streams buffer
    // apart from C stdio, so output through printf and the like could appear out of order with
    // std::cout.
    std::ios::sync_with_stdio(false);
    // Leaves out the program's name, so args[0] is the verb.
    Args args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(std::cout);
        // Both cases print the same text, but a call without arguments is a misuse and gives 2,
        // while asking for help gives 0.
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--version") {
        std::cout << "tabrook-cli " << TABROOK_VERSION << "\n";
        return 0;
    }
    for (const Verb& verb : verbs()) {
        if (args[0] != verb.name) continue;
        Args rest(args.begin() + 1, args.end());
        // Help is looked for among all the verb's arguments before it runs, so "compact a.mdb
        // b.mdb --help" prints the usage and copies nothing. This comes before option parsing, so
        // a "-h" meant as an option's value counts as well.
        for (const auto& arg : rest)
            if (arg == "--help" || arg == "-h") {
                std::cout << verb.usage;
                return 0;
            }
        try {
            // The verb's own status is passed on: check, for instance, returns 1 when it finds
            // problems although nothing was thrown.
            int status = verb.run(rest, std::cout);
            std::cout.flush();
            return status;
        } catch (const tabrook::EngineError& e) {
            // Rows written before the failure may still be in the buffer; flushing first puts them
            // ahead of the error message when both streams go to the same place.
            std::cout.flush();
            std::cerr << "error " << e.number << ": " << e.text << "\n";
            // Failures while working give 1 and misuse of the command line gives 2, so a script
            // can tell them apart.
            return 1;
        } catch (const UsageError& e) {
            std::cerr << "tabrook-cli " << verb.name << ": " << e.what() << "\n" << verb.usage;
            return 2;
        } catch (const std::runtime_error& e) {  // unreadable input, such as a bad CSV file
            std::cerr << "error: " << e.what() << "\n";
            return 1;
        }
    }
    // Reached just when no name matched, since a matching verb returns from the loop or leaves it
    // by an exception. The usage goes to standard error here, which keeps standard output empty
    // for a script reading it.
    std::cerr << "tabrook-cli: unknown verb '" << args[0] << "'\n";
    printUsage(std::cerr);
    return 2;
}
