// The search prompt's text: what keys do to it.
#include "viewer/search_prompt.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc_keys.h"

using namespace platform;
using tqview::PromptResult;
using tqview::SearchPrompt;

namespace {

TEST(SearchPrompt, AnyBytesOfAnyLengthAreCutToThePromptsRoomAndOnlyCharactersCount) {
  SearchPrompt prompt;
  prompt.open();
  std::string want;
  // 1 MiB of every key code there is: characters of the PC's character
  // set are kept up to the room, every other key changes nothing.
  for (std::size_t i = 0; i < (1u << 20); ++i) {
    std::uint16_t code = static_cast<std::uint16_t>(i % 0x200);
    if (code == KEY_ENTER || code == KEY_ESC || code == KEY_BACKSPACE || code == KEY_END || code == KEY_RIGHT)
      continue;
    ASSERT_EQ(prompt.key(code), PromptResult::editing);
    if (code >= 0x20 && code <= 0xFF && want.size() < tqview::MAX_SEARCH_TEXT)
      want += static_cast<char>(code);
  }
  EXPECT_EQ(prompt.text(), want);
  EXPECT_EQ(prompt.text().size(), tqview::MAX_SEARCH_TEXT);
}

TEST(SearchPrompt, EnterSearchesATextEscAndAnEmptyTextGiveUp) {
  SearchPrompt prompt;
  prompt.open();
  EXPECT_EQ(prompt.key(KEY_ENTER), PromptResult::cancel);  // nothing to search
  prompt.key('a');
  prompt.key(KEY_BACKSPACE);
  prompt.key(KEY_BACKSPACE);  // one too many does nothing
  EXPECT_EQ(prompt.text(), "");
  prompt.key('b');
  EXPECT_EQ(prompt.key(KEY_ESC), PromptResult::cancel);
  EXPECT_EQ(prompt.text(), "b");  // kept for the next time
  prompt.open();
  EXPECT_TRUE(prompt.chosen());
  EXPECT_EQ(prompt.key(KEY_ENTER), PromptResult::search);
  EXPECT_FALSE(prompt.chosen());
}

}  // namespace
