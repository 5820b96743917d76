#include "screen/message.h"

#include "platform/platform.h"
#include "screen/input.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace screen {

using namespace platform;

MessageState message_state;

namespace {

constexpr const char MESSAGE_TITLE[] = "ERROR";
constexpr const char MESSAGE_PROMPT[] = "press any key. . .";
constexpr int PROMPT_LENGTH = sizeof MESSAGE_PROMPT - 1;
// The widest box whose frame and shadow still fit the 80 columns: x = 2,
// frame from column 0 to 78, shadow on column 79. Longer messages are cut.
constexpr int MAX_MESSAGE_CHARS = 74;
constexpr std::uint16_t BOX_TOP = 9;
constexpr std::uint16_t BOX_BOTTOM = 12;

}  // namespace

void status_line(const char* text) {
  hide_pointer();
  std::uint8_t attribute = message_state.status_attr;
  std::uint16_t col = 0;
  for (const char* p = text; *p != '\0' && col < SCREEN_COLUMNS; ++p) {
    if (*p == '~')
      attribute =
          attribute == message_state.status_attr ? message_state.status_attr_hi : message_state.status_attr;
    else
      screen_put_cell(col++, STATUS_ROW, static_cast<std::uint8_t>(*p), attribute);
  }
  // The blanks take the look the text ended in.
  while (col < SCREEN_COLUMNS) screen_put_cell(col++, STATUS_ROW, ' ', attribute);
  show_pointer();
}

void message_box(const char* text) {
  hide_pointer();
  cursor_hide();

  int visible = 0;
  for (const char* p = text; *p != '\0' && visible < MAX_MESSAGE_CHARS; ++p) visible += *p != '~';
  const int w = visible < PROMPT_LENGTH ? PROMPT_LENGTH : visible;
  const int x = (LAST_COL - w) / 2;

  const std::uint16_t overflow_before = windows_state.window_overflow;
  window_open(static_cast<std::uint16_t>(x - 2), BOX_TOP, static_cast<std::uint16_t>(x + w + 2), BOX_BOTTOM,
              message_state.msgbox_attr, 1, MESSAGE_TITLE);

  // A window that could not be opened has nothing under it to give back, so
  // nothing is written into its place.
  const bool opened = windows_state.window_overflow == overflow_before &&
                      windows_state.window_stack[windows_state.window_count - 1].saved_cells != nullptr;
  if (opened) {
    bool highlighted = false;
    int written = 0;
    std::uint16_t col = static_cast<std::uint16_t>(x);
    for (const char* p = text; *p != '\0' && written < MAX_MESSAGE_CHARS; ++p) {
      if (*p == '~') {
        highlighted = !highlighted;
        continue;
      }
      std::uint8_t attribute =
          highlighted ? (message_state.msgbox_attr | 0x80) : (message_state.msgbox_attr & 0x7F);
      screen_put_cell(col++, BOX_TOP + 1, static_cast<std::uint8_t>(*p), attribute);
      ++written;
    }
    col = static_cast<std::uint16_t>(x);
    for (int i = 0; i < PROMPT_LENGTH; ++i)
      screen_put_cell(col++, BOX_TOP + 2, static_cast<std::uint8_t>(MESSAGE_PROMPT[i]),
                      message_state.msgbox_attr | 0x80);
  }

  beep();
  input_state.input_event();
  window_close();

  show_pointer();
  cursor_show();
}

}  // namespace screen
