// Stepping through page texts: each item with its value, position and size,
// operands never taken for codes, and damaged texts read safely.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/page_text_reader.h"

namespace {

using T = PageToken;

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Every item up to and including the page end (or the end of the bytes).
std::vector<PageItem> items(const std::vector<std::uint8_t>& text) {
  std::vector<PageItem> all;
  PageTextReader reader(text);
  for (;;) {
    all.push_back(reader.next());
    if (all.back().token == T::page_end) return all;
  }
}

struct Want {
  PageToken token;
  std::uint8_t value;
  std::size_t position;
  std::size_t size;
  bool intact = true;
};

void expect_items(const std::string& text, const std::vector<Want>& want) {
  std::vector<PageItem> got = items(bytes(text));
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    EXPECT_EQ(got[i].token, want[i].token);
    EXPECT_EQ(got[i].value, want[i].value);
    EXPECT_EQ(got[i].position, want[i].position);
    EXPECT_EQ(got[i].size, want[i].size);
    EXPECT_EQ(got[i].intact, want[i].intact);
  }
}

TEST(PageTextReader, TheExamplePageStepsItemByItem) {
  // "Contents:", then three blanks, "See ", the link Index and a full stop.
  expect_items("Con\n\x09\x03S \x10In\x11.\f", {{T::character, 'C', 0, 1},
                                                {T::character, 'o', 1, 1},
                                                {T::character, 'n', 2, 1},
                                                {T::line_end, 0x0A, 3, 1},
                                                {T::space_run, 3, 4, 2},
                                                {T::character, 'S', 6, 1},
                                                {T::character, ' ', 7, 1},
                                                {T::style_code, 0x10, 8, 1},
                                                {T::character, 'I', 9, 1},
                                                {T::character, 'n', 10, 1},
                                                {T::style_code, 0x11, 11, 1},
                                                {T::character, '.', 12, 1},
                                                {T::page_end, 0x0C, 13, 1}});
}

TEST(PageTextReader, OperandsAreNeverCodes) {
  expect_items(std::string("\x09\x0A\x09\x0C\x0F\x0A\x0F\x0F\x0C\x0F\x0F\x00\x0F\f", 14),
               {{T::space_run, 0x0A, 0, 2},
                {T::space_run, 0x0C, 2, 2},
                {T::glyph, 0x0A, 4, 3},
                {T::glyph, 0x0C, 7, 3},
                {T::glyph, 0x00, 10, 3},
                {T::page_end, 0x0C, 13, 1}});
}

TEST(PageTextReader, CodesThatAreNeverWrittenAreSteppedOver) {
  expect_items(std::string("\x16\x1F\x00\x08\x0B\x0D\x0E\f", 8), {{T::style_code, 0x16, 0, 1},
                                                                  {T::style_code, 0x1F, 1, 1},
                                                                  {T::other_code, 0x00, 2, 1},
                                                                  {T::other_code, 0x08, 3, 1},
                                                                  {T::other_code, 0x0B, 4, 1},
                                                                  {T::other_code, 0x0D, 5, 1},
                                                                  {T::other_code, 0x0E, 6, 1},
                                                                  {T::page_end, 0x0C, 7, 1}});
}

TEST(PageTextReader, DamagedTextIsReadOnlyWithinItsBytes) {
  // Each text stops short; a missing operand reads as a page end and the
  // reader then stands at the end of the bytes, never past it.
  expect_items("ab",
               {{T::character, 'a', 0, 1}, {T::character, 'b', 1, 1}, {T::page_end, 0x0C, 2, 0, false}});
  expect_items("\x09", {{T::space_run, 0x0C, 0, 2, false}, {T::page_end, 0x0C, 2, 0, false}});
  expect_items("\x0F\x01", {{T::glyph, 0x01, 0, 3, false}, {T::page_end, 0x0C, 3, 0, false}});
  expect_items("\x0F", {{T::glyph, 0x0C, 0, 3, false}, {T::page_end, 0x0C, 3, 0, false}});
  // A glyph whose closing byte is not 0Fh still takes its three bytes.
  expect_items("\x0F\x01x\f", {{T::glyph, 0x01, 0, 3, false}, {T::page_end, 0x0C, 3, 1}});
  expect_items("", {{T::page_end, 0x0C, 0, 0, false}});
}

TEST(PageTextReader, ColumnsOfEachItem) {
  std::vector<PageItem> got = items(bytes("a\x0F\x01\x0F\x09\x07\x10\n\f"));
  std::vector<int> columns;
  for (const PageItem& item : got) columns.push_back(item.columns());
  EXPECT_EQ(columns, (std::vector<int>{1, 1, 7, 0, 0, 0}));
}

TEST(PageTextReader, LineStartsCountOnlyLineEndCodes) {
  // Line 1 starts after a run of ten blanks and the glyph of 0Ah.
  std::vector<std::uint8_t> text = bytes("a\x09\x0A\x0F\x0A\x0F\nb\n\nc\f");
  EXPECT_EQ(page_line_start(text, 0), 0u);
  EXPECT_EQ(page_line_start(text, 1), 7u);
  EXPECT_EQ(page_line_start(text, 2), 9u);
  EXPECT_EQ(page_line_start(text, 3), 10u);
  EXPECT_EQ(page_line_start(text, 4), std::nullopt);
  EXPECT_EQ(page_line_start(text, -1), std::nullopt);
  // A text cut short ends its last line at the end of its bytes.
  std::vector<std::uint8_t> cut = bytes("x\ny");
  EXPECT_EQ(page_line_start(cut, 1), 2u);
  EXPECT_EQ(page_line_start(cut, 2), std::nullopt);
}

}  // namespace
