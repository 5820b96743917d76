// Searching page texts for a text as the reader sees it: links and emphasis
// are plain text, a glyph is its character, a space run is its blanks, and
// case is ignored for letters. A match lies within one page line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "format/help_format.h"
#include "viewer/page_place.h"

namespace tqview {

// The PC character with the case of a letter folded: A-Z and the capitals of
// code page 437 that have a small letter there give that small letter; any
// other character gives itself.
std::uint8_t fold_case(std::uint8_t ch);

// A search text, folded.
class SearchPattern {
 public:
  SearchPattern() = default;
  explicit SearchPattern(std::string_view text);

  bool empty() const { return folded_.empty(); }
  // The cells a match takes.
  int cells() const { return static_cast<int>(folded_.size()); }
  std::span<const std::uint8_t> folded() const { return folded_; }
  // A byte that the folded text does not hold: what stands between two
  // lines when a page's cells are laid out for the search, so that no match
  // runs from one line into the next.
  std::uint8_t line_break() const { return line_break_; }

 private:
  std::vector<std::uint8_t> folded_;
  std::uint8_t line_break_ = PT_LINE_END;
};

// The first match on the page that starts at `from` or after it.
std::optional<PagePlace> first_match_from(std::span<const std::uint8_t> text, int last_line,
                                          const SearchPattern& pattern, PagePlace from);
// The last match on the page that starts before `before`.
std::optional<PagePlace> last_match_before(std::span<const std::uint8_t> text, int last_line,
                                           const SearchPattern& pattern, PagePlace before);

// A page as the search gets it: its text as far as the file holds it up,
// and its last line, beyond which nothing is found.
struct SearchedPage {
  std::span<const std::uint8_t> text;
  int last_line = 0;
};

// Where the search gets the pages from.
class PageSource {
 public:
  virtual ~PageSource() = default;
  virtual SearchedPage searched_page(std::uint16_t page) = 0;
};

enum class SearchDirection : std::uint8_t { forward, backward };

struct SearchHit {
  std::uint16_t page = 0;
  PagePlace place;
  bool operator==(const SearchHit&) const = default;
};

// From a place on page `start_page` through the following pages in file
// order (forward: matches at `from` or after it first; backward: matches
// before it, then the pages before), wrapping round the file and ending on
// the start page's other side. None when the text is nowhere.
std::optional<SearchHit> search_pages(PageSource& pages, std::uint16_t page_count, std::uint16_t start_page,
                                      PagePlace from, SearchDirection direction,
                                      const SearchPattern& pattern);

}  // namespace tqview
