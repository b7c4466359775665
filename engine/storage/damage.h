// The one place where damage found while reading is raised: error 3049 naming the file's table and
// page, with the source location kept for debugging. Break on raiseDamage to catch every first sighting.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace tabrook {

struct DamageSite {
    std::string_view table;  // empty when not known
    int64_t page = -1;       // -1 when not known
};

[[noreturn]] void raiseDamage(const DamageSite& site, std::string_view what,
                              std::source_location where = std::source_location::current());

}  // namespace tabrook
