// Tab and Shift+Tab: where the next and the previous link start.
#include "viewer/link_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tqview::link_places;
using tqview::LinkStep;
using tqview::PagePlace;
using tqview::step_to_link;

namespace {

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Three lines: two links of the first style on line 0, one of the second
// style after a space run on line 2.
const std::string THREE_LINKS =
    "See \x10Index\x11 or \x10Other\x11\n"
    "plain \x14stressed\x15 words\n"
    "\x09\x04\x12Last\x13\f";

TEST(LinkSteps, EveryLinkStartInPageOrderWithEitherStyle) {
  std::vector<std::uint8_t> text = bytes(THREE_LINKS);
  std::vector<PagePlace> want = {{0, 5}, {0, 14}, {2, 5}};
  EXPECT_EQ(link_places(text, 2), want);
}

TEST(LinkSteps, NextAndPreviousWrapRoundThePage) {
  std::vector<std::uint8_t> text = bytes(THREE_LINKS);
  struct Case {
    PagePlace from;
    LinkStep step;
    PagePlace want;
  };
  const Case cases[] = {
      {{0, 1}, LinkStep::next, {0, 5}},        // from the page's start
      {{0, 5}, LinkStep::next, {0, 14}},       // from a link's start to the next one
      {{0, 7}, LinkStep::next, {0, 14}},       // from inside a link
      {{0, 14}, LinkStep::next, {2, 5}},       // to a later row
      {{2, 5}, LinkStep::next, {0, 5}},        // past the last: the first
      {{5, 1}, LinkStep::next, {0, 5}},        // below the text
      {{2, 5}, LinkStep::previous, {0, 14}},   // back a row
      {{0, 16}, LinkStep::previous, {0, 14}},  // from inside a link to its own start
      {{0, 5}, LinkStep::previous, {2, 5}},    // before the first: the last
      {{0, 1}, LinkStep::previous, {2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from.line) + ":" + std::to_string(c.from.cell));
    auto got = step_to_link(text, 2, c.from, c.step);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.want);
  }
}

TEST(LinkSteps, PagesWithoutLinksTheCursorCanReach) {
  const std::string pages[] = {
      "no links at all\nnone\f",
      "\x14only stressed\x15 text\f",
      "\x10\x11 an empty link, then none\f",  // nothing to stand on
      std::string(59, 'x') +
          "\x10"
          "Beyond\x11\f",          // starts past the text area's width
      "ok\nbelow\x10Index\x11\f",  // on a line past the last one
      "a\x01 \x10Index\x11\f",     // after a code that ends the line for the lookup
      "\f\x10Index\x11",           // after the page end
  };
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    std::vector<std::uint8_t> text = bytes(page);
    EXPECT_FALSE(step_to_link(text, 0, {}, LinkStep::next));
    EXPECT_FALSE(step_to_link(text, 0, {}, LinkStep::previous));
  }
}

TEST(LinkSteps, OneLinkIsFoundAgainFromItsOwnStartAndAGlyphStartsALink) {
  std::vector<std::uint8_t> text = bytes(std::string(58, 'x') +
                                         "\x12\x0F\x10\x0F"
                                         "arrow\x13\f");
  EXPECT_EQ(step_to_link(text, 0, {0, 59}, LinkStep::next), (PagePlace{0, 59}));
  EXPECT_EQ(step_to_link(text, 0, {0, 59}, LinkStep::previous), (PagePlace{0, 59}));
}

TEST(LinkSteps, ADamagedOperandEndsThePage) {
  std::vector<std::uint8_t> text = bytes("\x10One\x11 \x0F\x41X \x10Two\x11\f");
  EXPECT_EQ(link_places(text, 0), (std::vector<PagePlace>{{0, 1}}));
}

}  // namespace
