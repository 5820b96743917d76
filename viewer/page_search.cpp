#include "viewer/page_search.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "format/page_text_reader.h"

namespace tqview {

namespace {

constexpr std::array<std::uint8_t, 256> make_fold_table() {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<std::uint8_t>(c - 'A' + 'a');
  // The capitals of code page 437 and their small letters: C cedilla,
  // U, E, A and O with their marks, AE, N tilde, and capital sigma.
  constexpr std::uint8_t pairs[][2] = {{0x80, 0x87}, {0x9A, 0x81}, {0x90, 0x82}, {0x8E, 0x84}, {0x8F, 0x86},
                                       {0x92, 0x91}, {0x99, 0x94}, {0xA5, 0xA4}, {0xE4, 0xE5}};
  for (const auto& pair : pairs) table[pair[0]] = pair[1];
  return table;
}

constexpr std::array<std::uint8_t, 256> FOLD = make_fold_table();

constexpr PagePlace PAGE_END_PLACE{INT_MAX, INT_MAX};

// A page's cells laid out for a search: folded, one byte a cell, the lines
// one after the other with the pattern's line break byte between them. It
// is kept from page to page, so that its room is made once.
class PageCells {
 public:
  // The page's cells up to its page end, its damage or the end of
  // last_line, whichever comes first.
  void lay_out(std::span<const std::uint8_t> text, int last_line, const SearchPattern& pattern) {
    used_ = 0;
    line_starts_.assign(1, 0);
    if (last_line < 0) return;
    const std::uint8_t* bytes = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    // Room for every byte as a cell; space runs may ask for more. The room
    // only grows, so that it is not cleared again for every page.
    if (cells_.size() < size) cells_.resize(size);
    // A pointer of its own, which no store of a cell can change, keeps the
    // loop below from reading the vector's again for every byte.
    std::uint8_t* out = cells_.data();
    std::size_t n = 0;
    for (;;) {
      // Characters, the most of any page, straight through.
      while (i < size && bytes[i] >= 0x20) out[n++] = FOLD[bytes[i++]];
      if (i >= size) break;
      PageItem item = page_item_at(text, i);
      i += item.size;
      if (!item.intact || item.token == PageToken::page_end) break;  // searched up to the damage
      if (item.token == PageToken::glyph) {
        out[n++] = FOLD[item.value];
      } else if (item.token == PageToken::space_run) {
        if (n + item.value + (size - i) > cells_.size()) {
          cells_.resize(n + item.value + (size - i));
          out = cells_.data();
        }
        std::memset(out + n, ' ', item.value);
        n += item.value;
      } else if (item.token == PageToken::line_end) {
        if (static_cast<int>(line_starts_.size()) > last_line) break;
        out[n++] = pattern.line_break();
        line_starts_.push_back(n);
      }
      // Style codes and other codes take no cell.
    }
    used_ = n;
  }

  // Calls found(place) at each match, in page order, while it returns true.
  template <class Found>
  void each_match(const SearchPattern& pattern, Found&& found) const {
    std::span<const std::uint8_t> wanted = pattern.folded();
    const std::size_t m = wanted.size();
    if (m == 0) return;
    for (std::size_t at = 0; at + m <= used_; ++at) {
      const void* hit = memmem(cells_.data() + at, used_ - at, wanted.data(), m);
      if (hit == nullptr) return;
      at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - cells_.data());
      if (!found(place_of(at))) return;
    }
  }

 private:
  PagePlace place_of(std::size_t offset) const {
    auto line = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset) - 1;
    return {static_cast<int>(line - line_starts_.begin()), static_cast<int>(offset - *line) + 1};
  }

  std::vector<std::uint8_t> cells_;
  std::size_t used_ = 0;                  // the cells of the page laid out
  std::vector<std::size_t> line_starts_;  // the offset of each line's first cell
};

std::optional<PagePlace> first_in(const PageCells& cells, const SearchPattern& pattern, PagePlace from) {
  std::optional<PagePlace> result;
  cells.each_match(pattern, [&](PagePlace place) {
    if (place < from) return true;
    result = place;
    return false;
  });
  return result;
}

std::optional<PagePlace> last_in(const PageCells& cells, const SearchPattern& pattern, PagePlace before) {
  std::optional<PagePlace> result;
  cells.each_match(pattern, [&](PagePlace place) {
    if (!(place < before)) return false;
    result = place;
    return true;
  });
  return result;
}

}  // namespace

std::uint8_t fold_case(std::uint8_t ch) { return FOLD[ch]; }

SearchPattern::SearchPattern(std::string_view text) {
  folded_.reserve(text.size());
  for (char c : text) folded_.push_back(FOLD[static_cast<std::uint8_t>(c)]);
  // A text holds at most 255 different bytes of the 256, so one is free.
  std::array<bool, 256> used{};
  for (std::uint8_t b : folded_) used[b] = true;
  int free_byte = PT_LINE_END;
  while (used[static_cast<std::size_t>(free_byte)]) free_byte = (free_byte + 1) % 256;
  line_break_ = static_cast<std::uint8_t>(free_byte);
}

std::optional<PagePlace> first_match_from(std::span<const std::uint8_t> text, int last_line,
                                          const SearchPattern& pattern, PagePlace from) {
  PageCells cells;
  cells.lay_out(text, last_line, pattern);
  return first_in(cells, pattern, from);
}

std::optional<PagePlace> last_match_before(std::span<const std::uint8_t> text, int last_line,
                                           const SearchPattern& pattern, PagePlace before) {
  PageCells cells;
  cells.lay_out(text, last_line, pattern);
  return last_in(cells, pattern, before);
}

std::optional<SearchHit> search_pages(PageSource& pages, std::uint16_t page_count, std::uint16_t start_page,
                                      PagePlace from, SearchDirection direction,
                                      const SearchPattern& pattern) {
  if (pattern.empty() || page_count == 0 || start_page >= page_count) return std::nullopt;
  const bool forward = direction == SearchDirection::forward;
  PageCells cells;
  auto in_page = [&](std::uint16_t page, PagePlace limit) -> std::optional<SearchHit> {
    SearchedPage searched = pages.searched_page(page);
    cells.lay_out(searched.text, searched.last_line, pattern);
    std::optional<PagePlace> place =
        forward ? first_in(cells, pattern, limit) : last_in(cells, pattern, limit);
    if (!place) return std::nullopt;
    return SearchHit{page, *place};
  };

  // The start page's side of the cursor in the search's direction.
  if (auto hit = in_page(start_page, from)) return hit;
  // The other pages, in the search's direction round the file.
  const PagePlace whole_page = forward ? PagePlace{} : PAGE_END_PLACE;
  for (std::uint32_t step = 1; step < page_count; ++step) {
    std::uint32_t page =
        forward ? (start_page + step) % page_count : (start_page + page_count - step) % page_count;
    if (auto hit = in_page(static_cast<std::uint16_t>(page), whole_page)) return hit;
  }
  // Last the start page's other side, which brings the search round to
  // where it began (a match there may be the one at the cursor).
  return in_page(start_page, whole_page);
}

}  // namespace tqview
