#include "viewer/search_prompt.h"

#include "platform/pc_keys.h"
#include "platform/platform.h"
#include "platform/screen_geometry.h"
#include "screen/input.h"
#include "screen/video.h"

using namespace platform;
using namespace screen;

namespace tqview {

namespace {

// A message's moment is waited out in steps, each ended by a look at the
// keyboard; a key typed ends it early.
constexpr std::uint16_t MESSAGE_STEP_MS = 50;

// The status row as it was, put back when the prompt or message goes.
class SavedStatusRow {
 public:
  SavedStatusRow() { screen_save_rect(0, STATUS_ROW, LAST_COL, STATUS_ROW, cells_); }
  ~SavedStatusRow() { screen_restore_rect(0, STATUS_ROW, LAST_COL, STATUS_ROW, cells_); }
  SavedStatusRow(const SavedStatusRow&) = delete;
  SavedStatusRow& operator=(const SavedStatusRow&) = delete;

 private:
  Cell cells_[SCREEN_COLUMNS];
};

int put_text(int col, std::string_view text, std::uint8_t attr) {
  for (char c : text) {
    if (col > LAST_COL) break;
    screen_put_cell(static_cast<std::uint16_t>(col++), STATUS_ROW, static_cast<std::uint8_t>(c), attr);
  }
  return col;
}

void blank_rest(int col, std::uint8_t attr) {
  while (col <= LAST_COL) screen_put_cell(static_cast<std::uint16_t>(col++), STATUS_ROW, ' ', attr);
}

}  // namespace

PromptResult SearchPrompt::key(std::uint16_t code) {
  switch (code) {
    case KEY_ENTER:
      chosen_ = false;
      return text_.empty() ? PromptResult::cancel : PromptResult::search;
    case KEY_ESC:
      chosen_ = false;
      return PromptResult::cancel;
    case KEY_BACKSPACE:
      if (!text_.empty()) text_.pop_back();
      chosen_ = false;
      return PromptResult::editing;
    case KEY_END:
    case KEY_RIGHT:
      chosen_ = false;
      return PromptResult::editing;
    default:
      break;
  }
  // Characters of the PC character set; other keys do nothing here.
  if (code < 0x20 || code > 0xFF) return PromptResult::editing;
  if (chosen_) text_.clear();
  chosen_ = false;
  // A text longer than the prompt's room (a paste) is cut there.
  if (text_.size() < MAX_SEARCH_TEXT) text_ += static_cast<char>(code);
  return PromptResult::editing;
}

void draw_search_prompt(const SearchPrompt& prompt, StatusColours colours) {
  hide_pointer();
  int col = put_text(0, FIND_PROMPT, colours.high);
  col = put_text(col, " ", colours.normal);
  col = put_text(col, prompt.text(), prompt.chosen() ? colours.high : colours.normal);
  blank_rest(col, colours.normal);
  cursor_set(static_cast<std::uint16_t>(col > LAST_COL ? LAST_COL : col), STATUS_ROW);
  show_pointer();
}

bool run_search_prompt(SearchPrompt& prompt, StatusColours colours) {
  SavedStatusRow saved;
  prompt.open();
  for (;;) {
    draw_search_prompt(prompt, colours);
    cursor_show();
    show_pointer();
    input_state.input_event();
    hide_pointer();
    cursor_hide();
    if (input_state.event_kind == EV_RIGHT_RELEASE) return false;  // as Esc, as in the window
    if (input_state.event_kind != EV_KEY) continue;                // the mouse has nothing to do here
    PromptResult result = prompt.key(input_state.key_code);
    if (result != PromptResult::editing) return result == PromptResult::search;
  }
}

void status_message(std::string_view text, StatusColours colours) {
  SavedStatusRow saved;
  hide_pointer();
  blank_rest(put_text(0, text, colours.normal), colours.normal);
  show_pointer();
  beep();
  std::uint16_t waiting_key = 0;
  for (int waited = 0; waited < STATUS_MESSAGE_MS; waited += MESSAGE_STEP_MS) {
    timer_pause(MESSAGE_STEP_MS);
    if (keyboard_check(&waiting_key)) break;
  }
}

}  // namespace tqview
