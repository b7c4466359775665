// tabrook-cli: the verbs' shared declarations. Each verb takes its arguments (after the verb's
// name) and returns the process's exit status; errors are thrown as EngineError or UsageError.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tabrook::cli {

using Args = std::vector<std::string>;

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Verb {
    const char* name;
    const char* summary;
    const char* usage;  // full help text of the verb
    int (*run)(const Args& args, std::ostream& out);
};

const std::vector<Verb>& verbs();

int runTables(const Args& args, std::ostream& out);
int runSchema(const Args& args, std::ostream& out);
int runExport(const Args& args, std::ostream& out);
int runCreate(const Args& args, std::ostream& out);
int runImport(const Args& args, std::ostream& out);
int runCheck(const Args& args, std::ostream& out);
int runCompact(const Args& args, std::ostream& out);
int runRepair(const Args& args, std::ostream& out);
int runSql(const Args& args, std::ostream& out);

// Splits `args` into options (starting with "--", or "-" and one letter) and positional arguments; unknown options
// and a wrong number of positional arguments are usage errors. A known option written with a
// trailing "=" ("--delimiter=") takes a value, given as "--delimiter X" or "--delimiter=X".
struct ParsedArgs {
    std::vector<std::string> positional;
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> values;
    bool has(const std::string& option) const;
    // The value of a value option (named without its "="), or `fallback` when absent.
    std::string value(const std::string& option, const std::string& fallback = "") const;
};
ParsedArgs parseArgs(const Args& args, const std::vector<std::string>& knownOptions, size_t minPositional,
                     size_t maxPositional);

// The display name of a field type code ("Text", "Long Integer", "Memo", ...).
std::string typeName(int type);

}  // namespace tabrook::cli
