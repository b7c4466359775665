// Trap and the current error.
#include "shell/error_trap.h"

#include <exception>
#include <new>

#include "engine/value/engine_error.h"
#include "shell/show_error.h"
#include "ui/toolkit_error.h"

namespace tabrook {

ErrObject& Err() {
    static ErrObject current;
    return current;
}

// Rethrows the active exception to sort it by type. With none active, the bare throw would
// terminate the program.
void RecordCurrentException() {
    ErrObject& err = Err();
    try {
        throw;
    } catch (const EngineError& e) {
        err = {e.number, e.text};
    } catch (const ui::ToolkitError& e) {
        err = {e.number, e.text};
    } catch (const std::bad_alloc&) {
        // Must stay ahead of std::exception, its base class, which would otherwise catch it and
        // record 5 instead of 7.
        err = {7, "Out of memory"};
    } catch (const std::exception& e) {
        err = {5, e.what()};
    }
}

// Exceptions not derived from std::exception pass through to the caller.
bool Trap(const std::string& section, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception&) {
        RecordCurrentException();
    }
    ShowError(section);
    return false;
}

}  // namespace tabrook
