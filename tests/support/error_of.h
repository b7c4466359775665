// The error number a step of a test raises: 0 when it runs through, the EngineError's number
// otherwise (any other exception goes on to the test).
#pragma once

#include <functional>

#include "engine/value/engine_error.h"

namespace tabrook::testing {

inline int errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const EngineError& e) {
        return e.number;
    }
    return 0;
}

}  // namespace tabrook::testing
