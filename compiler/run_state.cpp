#include "compiler/run_state.h"

namespace tqc {

RunState run_state;

}  // namespace tqc
