#include "viewer/viewer_state.h"

namespace tqview {

ViewerState viewer_state;

}  // namespace tqview
