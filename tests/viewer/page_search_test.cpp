// Finding a text in page texts as the reader sees them.
#include "viewer/page_search.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using tqview::first_match_from;
using tqview::last_match_before;
using tqview::PagePlace;
using tqview::SearchDirection;
using tqview::SearchedPage;
using tqview::SearchHit;
using tqview::SearchPattern;

namespace {

// These tests search page texts given as the bytes the viewer stores, codes included, and check
// the line and column of the match. The single page tests call first_match_from and
// last_match_before directly. The tests of a whole file run search_pages over Pages, an in-memory
// source that also records which pages were asked for and in what order. A place counts lines from
// 0 and columns from 1, in cells as drawn and not in bytes.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Searches from a default place. The last line of 100 is beyond what the cases hold, so it sets no
// limit unless a test passes its own.
std::optional<PagePlace> find(const std::string& page, const std::string& wanted, int last_line = 100) {
  std::vector<std::uint8_t> text = bytes(page);
  return first_match_from(text, last_line, SearchPattern(wanted), {});
}

TEST(PageSearch, TheTextAsTheReaderSeesIt) {
  struct Case {
    const char* what;
    std::string page;
    std::string wanted;
    std::optional<PagePlace> want;
  };
  // Columns count drawn cells: link and emphasis codes take none, a glyph takes one and a run
  // takes its count. In the widening case 3 blanks, "abc", 4 blanks and "defgh" put the "h" in
  // column 15. A run of 255 puts the "x" after it in column 256, more than a byte can hold. For
  // "aab" in "aaab", the third "a" breaks the first try, but the last two still count, so the
  // match starts in column 2. A line end breaks off a match, while a glyph of the same byte can be
  // part of one.
  const Case cases[] = {
      {"plain", "one two\f", "two", PagePlace{0, 5}},
      {"on a later line", "one\ntwo three\f", "three", PagePlace{1, 5}},
      {"case of ASCII letters", "see the INDEX\f", "Index", PagePlace{0, 9}},
      {"case of the PC's own capitals", "\x90T\x90 \x8E\x99\x9A\f", "\x82t\x82 \x84\x94\x81",
       PagePlace{0, 1}},
      {"letters without a capital stay apart", "\x85t\x85\f", "\x82t\x82", std::nullopt},
      {"a glyph is its character", "go \x0F\x10\x0F on\f", "\x10 on", PagePlace{0, 4}},
      {"a glyph of a letter folds",
       "\x0F"
       "A\x0F"
       "b\f",
       "ab", PagePlace{0, 1}},
      {"a link across the match",
       "ab\x10"
       "cd\x11"
       "ef\f",
       "bcde", PagePlace{0, 2}},
      {"emphasis inside a word",
       "un\x14"
       "fold\x15"
       "ed\f",
       "unfolded", PagePlace{0, 1}},
      {"a space run is its blanks",
       "a\x09\x03"
       "b\f",
       "a   b", PagePlace{0, 1}},
      {"part of a space run",
       "a\x09\x03"
       "b\f",
       " b", PagePlace{0, 4}},
      {"a run too short",
       "a\x09\x02"
       "b\f",
       "a   b", std::nullopt},
      {"cells after a run",
       "\x09\x0A"
       "x\f",
       "x", PagePlace{0, 11}},
      {"never across a line end", "ab\ncd\f", "bc", std::nullopt},
      {"nor as a blank", "ab\ncd\f", "b c", std::nullopt},
      {"nor as the line end's byte", "ab\ncd\f",
       "b\x0A"
       "c",
       std::nullopt},
      {"a glyph of the line end's byte",
       "a\x0F\x0A\x0F"
       "b\nc\f",
       "\x0A"
       "b",
       PagePlace{0, 2}},
      {"runs that widen the line past its bytes",
       "\x09\x03"
       "abc\x09\x04"
       "defgh\f",
       "h", PagePlace{0, 15}},
      {"a space run past the bytes it came in", "\x09\xFFx\x09\xFFy\f", "x  ", PagePlace{0, 256}},
      {"a start that fell back", "aaab\f", "aab", PagePlace{0, 2}},
      {"a longer fallback", "abcabcabd\f", "abcabd", PagePlace{0, 4}},
      {"nothing after the page end", "abc\fxyz", "xyz", std::nullopt},
      {"nothing after a damaged glyph", "ab\x0F\x41X cd\f", "cd", std::nullopt},
      {"up to the damage", "ab cd\x0F", "cd", PagePlace{0, 4}},
      {"a run without its count", "ab\x09", "ab", PagePlace{0, 1}},
      {"an empty search text", "abc\f", "", std::nullopt},
      {"a page of no bytes at all", "", "a", std::nullopt},
      {"the page text's bytes end without a page end", "abc", "bc", PagePlace{0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(find(c.page, c.wanted), c.want);
  }
}

TEST(PageSearch, NothingBelowThePagesLastLine) {
  EXPECT_EQ(find("one\ntwo\nthree\f", "three", 2), (PagePlace{2, 1}));
  EXPECT_EQ(find("one\ntwo\nthree\f", "three", 1), std::nullopt);
}

TEST(PageSearch, FromAPlaceAndBeforeIt) {
  std::vector<std::uint8_t> text = bytes("an an\nan\f");
  SearchPattern an("an");
  // The matches are at (0, 1), (0, 4) and (1, 1). A forward search counts one that starts at the
  // given place, which lets a caller stay on a match or step past it by adding a column.
  EXPECT_EQ(first_match_from(text, 1, an, {0, 1}), (PagePlace{0, 1}));
  EXPECT_EQ(first_match_from(text, 1, an, {0, 2}), (PagePlace{0, 4}));
  EXPECT_EQ(first_match_from(text, 1, an, {0, 5}), (PagePlace{1, 1}));
  EXPECT_EQ(first_match_from(text, 1, an, {1, 2}), std::nullopt);
  EXPECT_EQ(last_match_before(text, 1, an, {1, 1}), (PagePlace{0, 4}));
  // A backward search leaves out the given place, so from (0, 4) it goes back to (0, 1) and does
  // not find the same match again.
  EXPECT_EQ(last_match_before(text, 1, an, {0, 4}), (PagePlace{0, 1}));
  EXPECT_EQ(last_match_before(text, 1, an, {0, 1}), std::nullopt);
  // A place below the last line means the whole page, which gives its last match.
  EXPECT_EQ(last_match_before(text, 1, an, {9, 1}), (PagePlace{1, 1}));
}

// Pages held in memory; counts the pages the search asked for.
class Pages : public tqview::PageSource {
 public:
  explicit Pages(std::vector<std::string> texts) {
    for (const std::string& t : texts) texts_.push_back(bytes(t));
  }
  SearchedPage searched_page(std::uint16_t page) override {
    // Recorded before the text is looked up, so the order of the calls is kept, repeats included.
    asked.push_back(page);
    // The lookup with at throws for a page number outside the list, so a search that runs off
    // either end fails the test.
    return {texts_.at(page), 100};
  }
  std::vector<std::uint16_t> asked;

 private:
  std::vector<std::vector<std::uint8_t>> texts_;
};

TEST(PageSearch, ThroughTheFileRoundFromTheCursor) {
  //            page 0         page 1            page 2     page 3
  Pages pages({"word here\f", "no\nmatch\f", "a word\f", "nothing\f"});
  SearchPattern word("WORD");
  struct Case {
    const char* what;
    std::uint16_t page;
    PagePlace from;
    SearchDirection direction;
    std::optional<SearchHit> want;
    std::vector<std::uint16_t> asked;
  };
  // Going forward, pages follow in rising order and 0 comes after 3. Going backward, 3 comes after
  // 0. In the last case the match in column 3 of page 2 lies before the cursor in column 4, so the
  // search goes through page 3 and round to page 0. The pages listed also show that it stops at
  // the first hit and reads no further.
  const Case cases[] = {
      {"on the page, at the cursor", 0, {0, 1}, SearchDirection::forward, SearchHit{0, {0, 1}}, {0}},
      {"on to the pages after", 0, {0, 2}, SearchDirection::forward, SearchHit{2, {0, 3}}, {0, 1, 2}},
      {"round to page 0", 3, {0, 1}, SearchDirection::forward, SearchHit{0, {0, 1}}, {3, 0}},
      {"back before the cursor", 2, {0, 5}, SearchDirection::backward, SearchHit{2, {0, 3}}, {2}},
      {"back to the pages before", 2, {0, 3}, SearchDirection::backward, SearchHit{0, {0, 1}}, {2, 1, 0}},
      {"back round to the last page", 1, {0, 1}, SearchDirection::backward, SearchHit{0, {0, 1}}, {1, 0}},
      {"back round past page 0", 0, {0, 1}, SearchDirection::backward, SearchHit{2, {0, 3}}, {0, 3, 2}},
      // With one match in the file, the search comes round to it again.
      {"round to the start page's other side",
       2,
       {0, 4},
       SearchDirection::forward,
       SearchHit{0, {0, 1}},
       {2, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One source serves all cases, so the record of the case before has to go first.
    pages.asked.clear();
    EXPECT_EQ(tqview::search_pages(pages, 4, c.page, c.from, c.direction, word), c.want);
    EXPECT_EQ(pages.asked, c.asked);
  }
}

TEST(PageSearch, TheOnlyMatchIsFoundFromItselfAndNoMatchAsksEveryPageOnce) {
  Pages pages({"one\f", "two only\f", "three\f"});
  EXPECT_EQ(tqview::search_pages(pages, 3, 1, {0, 2}, SearchDirection::forward, SearchPattern("only")),
            (SearchHit{1, {0, 5}}));
  // The match starts exactly at the cursor and so does not count at first. The search goes round
  // the other pages and finds it on coming back to page 1.
  EXPECT_EQ(tqview::search_pages(pages, 3, 1, {0, 5}, SearchDirection::backward, SearchPattern("only")),
            (SearchHit{1, {0, 5}}));
  pages.asked.clear();
  EXPECT_EQ(tqview::search_pages(pages, 3, 1, {0, 1}, SearchDirection::forward, SearchPattern("four")),
            std::nullopt);
  // The start page is asked for twice, first for the part from the cursor on and at the end for
  // the part before it.
  EXPECT_EQ(pages.asked, (std::vector<std::uint16_t>{1, 2, 0, 1}));
}

TEST(PageSearch, FoldCase) {
  EXPECT_EQ(tqview::fold_case('Q'), 'q');
  EXPECT_EQ(tqview::fold_case('q'), 'q');
  // The characters just before "A" and just after "Z" must stay as they are, which checks both
  // ends of the range.
  EXPECT_EQ(tqview::fold_case('@'), '@');
  EXPECT_EQ(tqview::fold_case('['), '[');
  EXPECT_EQ(tqview::fold_case(0x80), 0x87);  // C cedilla
  EXPECT_EQ(tqview::fold_case(0xE1), 0xE1);  // sharp s has no capital
}

}  // namespace
