// The installed prompter and its scope.
#include "ui/prompter.h"

#include "ui/qt_prompter.h"

namespace tabrook::ui {
namespace {

// Holds the pointer to the prompter in use, null while the static QtPrompter serves. A scope
// restores what it found, so nested scopes must end innermost first.
Prompter*& installed() {
    static Prompter* current = nullptr;
    return current;
}

}  // namespace

Prompter& prompter() {
    static QtPrompter qtPrompter;
    return installed() ? *installed() : qtPrompter;
}

PrompterScope::PrompterScope(Prompter& prompter) : previous_(installed()) {
    installed() = &prompter;
}

PrompterScope::~PrompterScope() { installed() = previous_; }

}  // namespace tabrook::ui
