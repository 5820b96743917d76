// The page list's model: narrowing by typed letters, the selection and the
// rows shown.
#include "viewer/page_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using tqview::PageList;

namespace {

// These tests drive PageList without a screen: they build an index from titles, create a list for
// a current page and a number of rows, then type, erase and move and compare what is shown,
// selected and on top. Typing or erasing a letter rebuilds the list of matching pages and sets the
// selection again, while moving changes the selection and scrolls only if it would leave the rows
// shown. The index built here leaves the rest of a short title zero and cuts a long one at the
// field's size.
std::vector<PageEntry> index_of(const std::vector<std::string>& titles) {
  std::vector<PageEntry> index(titles.size());
  for (std::size_t i = 0; i < titles.size(); ++i)
    std::memcpy(index[i].title, titles[i].data(), std::min(titles[i].size(), sizeof index[i].title));
  return index;
}

std::vector<std::uint16_t> pages(std::initializer_list<int> numbers) {
  return {numbers.begin(), numbers.end()};
}

// The page numbers expected below are positions in this list: Contents is 0 and Kinds is 6.
const std::vector<std::string> TITLES = {"Contents", "Keys", "Index", "Mouse", "Links", "Colours", "Kinds"};

TEST(PageList, StartsWithEveryTitleAndTheCurrentPageSelected) {
  std::vector<PageEntry> index = index_of(TITLES);
  PageList list(index, 5, 3);
  EXPECT_EQ(list.shown(), pages({0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(list.selected_page(), 5);
  // Three rows starting at 3 show pages 3, 4 and 5.
  EXPECT_EQ(list.top(), 3);  // scrolled just enough to show it on the last row
}

TEST(PageList, TypedLettersNarrowAndBackspaceWidens) {
  std::vector<PageEntry> index = index_of(TITLES);
  PageList list(index, 0, 10);
  struct Step {
    char key;  // a letter, or '\b' to take one back
    std::vector<std::uint16_t> shown;
  };
  const Step steps[] = {
      {'N', pages({0, 2, 4, 6})},  // case is ignored
      {'d', pages({2, 6})},        // "nd" inside the title
      {'x', pages({})},            // nothing holds "ndx"
      {'\b', pages({2, 6})},      {'\b', pages({0, 2, 4, 6})}, {'\b', pages({0, 1, 2, 3, 4, 5, 6})},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string("after ") + (s.key == '\b' ? "backspace" : std::string(1, s.key)));
    if (s.key == '\b')
      EXPECT_TRUE(list.erase_letter());
    else
      EXPECT_TRUE(list.type_letter(static_cast<std::uint8_t>(s.key)));
    EXPECT_EQ(list.shown(), s.shown);
    // With an empty list there is no selected page, so callers must test the result before they
    // use it.
    EXPECT_EQ(list.selected_page().has_value(), !s.shown.empty());
  }
  // With no letters left there is nothing to take back, and false says so.
  EXPECT_FALSE(list.erase_letter());
  EXPECT_EQ(list.letters(), "");
}

TEST(PageList, TheFirstTitleListedIsSelectedAfterEachLetterAndTheCurrentPageWithoutLetters) {
  std::vector<PageEntry> index = index_of(TITLES);
  PageList list(index, 6, 3);  // Kinds, on the last row shown
  EXPECT_EQ(list.top(), 4);
  list.type_letter('O');  // Contents, Mouse, Colours
  EXPECT_EQ(list.selected_page(), 0);
  EXPECT_EQ(list.top(), 0);
  EXPECT_EQ(list.letters(), "O");  // as typed
  list.type_letter('l');           // Colours
  EXPECT_EQ(list.selected_page(), 5);
  list.erase_letter();
  // The selection goes to the first match for "O" again and does not stay on Colours, though that
  // is still listed.
  EXPECT_EQ(list.selected_page(), 0);
  list.erase_letter();
  EXPECT_EQ(list.selected_page(), 6);
  // The list remembers the page it was opened on: both the selection and the scroll position are
  // as at the start.
  EXPECT_EQ(list.top(), 4);
  list.type_letter('q');
  EXPECT_EQ(list.selected_page(), std::nullopt);
  EXPECT_FALSE(list.select_row(0));
}

TEST(PageList, MovingStopsAtTheEndsAndScrollsAsLittleAsNeeded) {
  std::vector<PageEntry> index = index_of(TITLES);
  PageList list(index, 0, 3);
  list.move(2);
  EXPECT_EQ(list.selected(), 2);
  EXPECT_EQ(list.top(), 0);
  list.move(1);
  EXPECT_EQ(list.top(), 1);
  // A page is the three rows shown, so this goes from 3 to 6, the last title.
  list.move_page(1);
  EXPECT_EQ(list.selected(), 6);
  EXPECT_EQ(list.top(), 4);
  list.move(5);
  EXPECT_EQ(list.selected(), 6);
  list.move_page(-1);
  EXPECT_EQ(list.selected(), 3);
  // Going up, the list scrolls until the selected title is on the first row. Going down, it ends
  // up on the last.
  EXPECT_EQ(list.top(), 3);
  list.first();
  EXPECT_EQ(list.selected(), 0);
  EXPECT_EQ(list.top(), 0);
  list.last();
  EXPECT_EQ(list.selected_page(), 6);
  EXPECT_TRUE(list.select_row(1));
  EXPECT_EQ(list.selected_page(), 5);
  // Rows count from 0 at the top of the list, so a list of three rows has no row 3, although more
  // titles exist.
  EXPECT_FALSE(list.select_row(3));  // below the rows shown
  list.type_letter('y');             // Keys alone
  EXPECT_EQ(list.top(), 0);
  EXPECT_FALSE(list.select_row(1));  // a row without a title
  EXPECT_EQ(list.selected_page(), 1);
}

TEST(PageList, TitlesAsShownAndTheLettersAsLongAsATitle) {
  std::vector<PageEntry> index = index_of({std::string(32, 'A'), "short"});
  EXPECT_EQ(tqview::page_title(index[0]), std::string(31, 'A'));  // a field without its zero byte
  EXPECT_EQ(tqview::page_title(index[1]), "short");
  PageList list(index, 0, 5);
  for (int i = 0; i < 31; ++i) EXPECT_TRUE(list.type_letter('a'));
  // A title shows at most 31 characters, so a longer text could match nothing. The letter is
  // refused and the list stays as it was.
  EXPECT_FALSE(list.type_letter('a'));
  EXPECT_EQ(list.shown(), pages({0}));
}

}  // namespace
