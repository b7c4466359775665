// The error trap every handler uses: Trap runs one step; a run-time error in it (the engine's,
// the toolkit's or a conversion's) becomes the current error Err, is shown by ShowError with the
// handler's section label, and Trap returns false so the handler goes on with its next step.
#pragma once

#include <functional>
#include <string>

namespace tabrook {

// The current run-time error: its number and message text.
struct ErrObject {
    int Number = 0;
    std::string Description;
    void Clear() { *this = ErrObject{}; }
};

ErrObject& Err();

// Records the exception being handled as the current error (call inside a catch block).
void RecordCurrentException();

// Runs `step`; true when it finished, false when it raised a run-time error (already shown).
bool Trap(const std::string& section, const std::function<void()>& step);

}  // namespace tabrook
