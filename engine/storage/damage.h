// The one place where damage found while reading is raised: error 3049 naming the file's table and
// page, with the source location kept for debugging. Break on raiseDamage to catch every first sighting.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace tabrook {

#if defined(__cpp_lib_source_location)
using CodeSite = std::source_location;
#else
// Compilers without std::source_location (clang 14 with libstdc++, used for fuzzing): the same
// file and line through the builtins it is made of.
struct CodeSite {
    static constexpr CodeSite current(const char* file = __builtin_FILE(),
                                      int line = __builtin_LINE()) {
        return CodeSite{file, line};
    }
    const char* fileName = "";
    int lineNumber = 0;
};
#endif

struct DamageSite {
    std::string_view table;  // empty when not known
    int64_t page = -1;       // -1 when not known
};

[[noreturn]] void raiseDamage(const DamageSite& site, std::string_view what,
                              CodeSite where = CodeSite::current());

}  // namespace tabrook
