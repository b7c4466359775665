// raiseDamage: formats and throws the damaged-file error.
#include "engine/storage/damage.h"

#include "engine/value/engine_error.h"

namespace tabrook {

void raiseDamage(const DamageSite& site, std::string_view what, CodeSite where) {
    std::string text = "the database is damaged";
    if (!site.table.empty()) text += ": table \"" + std::string(site.table) + "\"";
    if (site.page >= 0) text += (site.table.empty() ? ": page " : ", page ") + std::to_string(site.page);
    text += ": ";
    text += what;
    (void)where;  // kept so that a debugger shows the caller; not part of the user's message
    throw EngineError(err::DamagedFile, std::move(text));
}

}  // namespace tabrook
