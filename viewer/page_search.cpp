#include "viewer/page_search.h"

#include <array>
#include <climits>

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

// Reads the page's cells and feeds them to a scan that never steps back;
// calls found(place) at each match, in page order, until it returns false.
// The page ends at its page end, at a damaged operand or after last_line.
template <class Found>
void scan_matches(std::span<const std::uint8_t> text, int last_line, const SearchPattern& pattern,
                  Found&& found) {
  if (pattern.empty() || last_line < 0) return;
  std::span<const std::uint8_t> folded = pattern.folded();
  std::span<const int> fallback = pattern.fallback();
  const int m = pattern.cells();
  const std::uint8_t first = folded[0];
  const std::uint8_t* bytes = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0;
  int line = 0;
  int cell = 0;     // cells of the line read so far
  int matched = 0;  // characters of the pattern matched up to here

  // One cell; true when the scan is to stop.
  auto feed = [&](std::uint8_t c) {
    ++cell;
    while (matched > 0 && folded[matched] != c) matched = fallback[matched - 1];
    if (folded[matched] == c) ++matched;
    if (matched < m) return false;
    matched = fallback[m - 1];
    return !found(PagePlace{line, cell - m + 1});
  };

  while (i < size) {
    if (matched == 0) {
      // The common case, kept tight: characters that cannot start a match.
      while (i < size && bytes[i] >= 0x20 && FOLD[bytes[i]] != first) {
        ++i;
        ++cell;
      }
      if (i >= size) return;
    }
    std::uint8_t b = bytes[i];
    if (b >= 0x20) {
      ++i;
      if (feed(FOLD[b])) return;
      continue;
    }
    PageItem item = page_item_at(text, i);
    i += item.size;
    if (!item.intact) return;  // searched up to the damage
    switch (item.token) {
      case PageToken::glyph:
        if (feed(FOLD[item.value])) return;
        break;
      case PageToken::space_run:
        for (int k = 0; k < item.value; ++k)
          if (feed(' ')) return;
        break;
      case PageToken::line_end:
        if (++line > last_line) return;
        cell = 0;
        matched = 0;
        break;
      case PageToken::page_end:
        return;
      default:
        break;  // style codes and other codes take no cell
    }
  }
}

constexpr PagePlace PAGE_END_PLACE{INT_MAX, INT_MAX};

}  // namespace

std::uint8_t fold_case(std::uint8_t ch) { return FOLD[ch]; }

SearchPattern::SearchPattern(std::string_view text) {
  folded_.reserve(text.size());
  for (char c : text) folded_.push_back(FOLD[static_cast<std::uint8_t>(c)]);
  fallback_.assign(folded_.size(), 0);
  for (std::size_t k = 1, length = 0; k < folded_.size(); ++k) {
    while (length > 0 && folded_[k] != folded_[length])
      length = static_cast<std::size_t>(fallback_[length - 1]);
    if (folded_[k] == folded_[length]) ++length;
    fallback_[k] = static_cast<int>(length);
  }
}

std::optional<PagePlace> first_match_from(std::span<const std::uint8_t> text, int last_line,
                                          const SearchPattern& pattern, PagePlace from) {
  std::optional<PagePlace> result;
  scan_matches(text, last_line, pattern, [&](PagePlace place) {
    if (place < from) return true;
    result = place;
    return false;
  });
  return result;
}

std::optional<PagePlace> last_match_before(std::span<const std::uint8_t> text, int last_line,
                                           const SearchPattern& pattern, PagePlace before) {
  std::optional<PagePlace> result;
  scan_matches(text, last_line, pattern, [&](PagePlace place) {
    if (!(place < before)) return false;
    result = place;
    return true;
  });
  return result;
}

std::optional<SearchHit> search_pages(PageSource& pages, std::uint16_t page_count, std::uint16_t start_page,
                                      PagePlace from, SearchDirection direction,
                                      const SearchPattern& pattern) {
  if (pattern.empty() || page_count == 0 || start_page >= page_count) return std::nullopt;
  const bool forward = direction == SearchDirection::forward;
  auto in_page = [&](std::uint16_t page, PagePlace limit, bool before_limit) -> std::optional<SearchHit> {
    SearchedPage searched = pages.searched_page(page);
    std::optional<PagePlace> place =
        before_limit ? last_match_before(searched.text, searched.last_line, pattern, limit)
                     : first_match_from(searched.text, searched.last_line, pattern, limit);
    if (!place) return std::nullopt;
    return SearchHit{page, *place};
  };

  // The start page's side of the cursor in the search's direction.
  if (auto hit = in_page(start_page, from, !forward)) return hit;
  // The other pages, in the search's direction round the file.
  for (std::uint32_t step = 1; step < page_count; ++step) {
    std::uint32_t page =
        forward ? (start_page + step) % page_count : (start_page + page_count - step) % page_count;
    if (auto hit =
            in_page(static_cast<std::uint16_t>(page), forward ? PagePlace{} : PAGE_END_PLACE, !forward))
      return hit;
  }
  // Last the start page's other side, which brings the search round to
  // where it began (a match there may be the one at the cursor).
  return in_page(start_page, forward ? PagePlace{} : PAGE_END_PLACE, !forward);
}

}  // namespace tqview
