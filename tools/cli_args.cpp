// Argument splitting and the field type names shared by the verbs.
#include <algorithm>

#include "tools/cli.h"

namespace tabrook::cli {

bool ParsedArgs::has(const std::string& option) const {
    return std::find(options.begin(), options.end(), option) != options.end();
}

ParsedArgs parseArgs(const Args& args, const std::vector<std::string>& knownOptions, size_t minPositional,
                     size_t maxPositional) {
    ParsedArgs parsed;
    for (const auto& arg : args) {
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            if (std::find(knownOptions.begin(), knownOptions.end(), arg) == knownOptions.end())
                throw UsageError("unknown option " + arg);
            parsed.options.push_back(arg);
        } else {
            parsed.positional.push_back(arg);
        }
    }
    if (parsed.positional.size() < minPositional) throw UsageError("missing arguments");
    if (parsed.positional.size() > maxPositional) throw UsageError("too many arguments");
    return parsed;
}

std::string typeName(int type) {
    switch (type) {
        case 1: return "Boolean";
        case 2: return "Byte";
        case 3: return "Integer";
        case 4: return "Long Integer";
        case 5: return "Currency";
        case 6: return "Single";
        case 7: return "Double";
        case 8: return "Date/Time";
        case 9: return "Binary";
        case 10: return "Text";
        case 11: return "Long Binary";
        case 12: return "Memo";
        case 15: return "Replication ID";
    }
    return "type " + std::to_string(type);
}

}  // namespace tabrook::cli
