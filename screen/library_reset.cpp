#include "screen/library_reset.h"

#include "screen/input.h"
#include "screen/message.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace screen {

using namespace platform;

// Each module's state is one structure whose start values stand in its
// definition: a fresh one is the state at program start. The window
// stack's fresh structure releases the saved cells of the old one.
void screen_library_reset() {
  windows_state = WindowsState{};
  video_state = VideoState{};
  message_state = MessageState{};
  input_state = InputState{};
}

}  // namespace screen
