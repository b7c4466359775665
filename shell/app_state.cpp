// The program-wide record, empty at start.
#include "shell/app_state.h"

namespace tabrook {

AppStateRecord AppState;

}  // namespace tabrook
