// runFaultLoop: one fresh copy per fault position.
#include "tests/support/fault_loop.h"

#include <gtest/gtest.h>

#include "engine/value/engine_error.h"

namespace tabrook::testing {

int runFaultLoop(const FaultLoop& loop, Fault fault, const std::string& path, int limit) {
    for (int n = 1; n <= limit; ++n) {
        SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + " at step " + std::to_string(n));
        posixVfs().remove(path + "-journal");
        loop.prepare(path);
        bool fired = false;
        {
            FaultVfs vfs;
            vfs.arm(fault, n);
            try {
                loop.operation(vfs, path);
            } catch (const EngineError&) {
            }
            fired = vfs.fired();
        }
        loop.check(path, !fired);
        if (::testing::Test::HasFatalFailure()) return n;
        if (!fired) return n;
    }
    ADD_FAILURE() << "the fault loop did not finish within " << limit << " steps";
    return limit;
}

}  // namespace tabrook::testing
