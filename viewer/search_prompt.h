// The search's prompt and its messages on the status row. The prompt reads
// "Find:" and the text typed; the text is kept from one search to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen_geometry.h"

namespace tqview {

inline constexpr char FIND_PROMPT[] = "Find:";
// The text begins after the prompt and a blank; the cursor stands after
// its last character, within the row.
inline constexpr int SEARCH_TEXT_COL = sizeof FIND_PROMPT;
inline constexpr std::size_t MAX_SEARCH_TEXT = platform::SCREEN_COLUMNS - SEARCH_TEXT_COL - 1;
// The message of a search that found nothing, before its text.
inline constexpr char NOT_FOUND_TEXT[] = "Not found: ";
// How long a message stays on the status row unless a key comes first.
inline constexpr std::uint16_t STATUS_MESSAGE_MS = 1200;

enum class PromptResult : std::uint8_t { editing, search, cancel };

// The text being typed. A text kept from the last search is shown as
// chosen: the first character typed takes its place, while Backspace, End
// or Right keep it to go on with.
class SearchPrompt {
 public:
  // The prompt opens again with the kept text, chosen.
  void open() { chosen_ = !text_.empty(); }
  // A key code typed into the prompt.
  PromptResult key(std::uint16_t code);
  std::string_view text() const { return text_; }
  bool chosen() const { return chosen_; }

 private:
  std::string text_;
  bool chosen_ = false;
};

// The colours of the status row: the row's own and its highlights.
struct StatusColours {
  std::uint8_t normal = 0;
  std::uint8_t high = 0;
};

// Draws the prompt on the status row, the cursor after the text.
void draw_search_prompt(const SearchPrompt& prompt, StatusColours colours);

// The prompt on the status row until Enter or Esc: true for Enter with a
// text to search. The status row is put back as it was.
bool run_search_prompt(SearchPrompt& prompt, StatusColours colours);

// A message on the status row for a moment, with the beep where it is on;
// a key typed meanwhile ends the moment and is left for the window. The
// status row is put back as it was.
void status_message(std::string_view text, StatusColours colours);

}  // namespace tqview
