// Argument splitting and the field type names shared by the verbs.
#include <algorithm>
#include <cctype>

#include "tools/cli.h"

namespace tabrook::cli {

// Sorts a verb's arguments into flags, name and value pairs, and positionals, and gives field type
// codes their display names. parseArgs walks the arguments once and fills a ParsedArgs; has and
// value then answer by linear search in the filled lists. Misuse leaves as a UsageError, before
// the caller has a result to act on.
bool ParsedArgs::has(const std::string& option) const {
    return std::find(options.begin(), options.end(), option) != options.end();
}

std::string ParsedArgs::value(const std::string& option, const std::string& fallback) const {
    // Searches from the back, so when an option is repeated the last one given wins.
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if (it->first == option) return it->second;
    return fallback;
}

ParsedArgs parseArgs(const Args& args, const std::vector<std::string>& knownOptions, size_t minPositional,
                     size_t maxPositional) {
    auto known = [&](const std::string& name) {
        return std::find(knownOptions.begin(), knownOptions.end(), name) != knownOptions.end();
    };
    ParsedArgs parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool shortOption = arg.size() == 2 && arg[0] == '-' && std::isalpha(static_cast<unsigned char>(arg[1]));
        // Arguments such as "-", "--" and "-10" fall through to the positionals here.
        if (!shortOption && (arg.size() <= 2 || arg.compare(0, 2, "--") != 0)) {
            parsed.positional.push_back(arg);
            continue;
        }
        const size_t equals = arg.find('=');
        // Splits at the first "=": "--delimiter==" gives the name "--delimiter" and the value "=".
        // Without an "=" the name is the whole argument.
        const std::string name = arg.substr(0, equals);
        if (known(name + "=")) {
            if (equals != std::string::npos) {
                parsed.values.emplace_back(name, arg.substr(equals + 1));
            } else {
                if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
                // Takes the next argument whatever it looks like, so "-f -" works, and steps over
                // it so it is not parsed again.
                parsed.values.emplace_back(name, args[++i]);
            }
        } else if (equals == std::string::npos && known(arg)) {
            parsed.options.push_back(arg);
        } else {
            throw UsageError("unknown option " + arg);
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
