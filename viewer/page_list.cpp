#include "viewer/page_list.h"

#include <algorithm>

#include "viewer/page_search.h"

namespace tqview {

std::string_view page_title(const PageEntry& entry) {
  std::string_view field(entry.title, MAX_PAGE_TITLE);
  return field.substr(0, field.find('\0'));
}

PageList::PageList(std::span<const PageEntry> index, std::uint16_t current_page, int rows)
    : index_(index), current_page_(current_page), rows_(std::max(rows, 1)) {
  shown_.reserve(index.size());
  for (std::size_t page = 0; page < index.size(); ++page) shown_.push_back(static_cast<std::uint16_t>(page));
  select_page(current_page);
}

bool PageList::title_holds_letters(std::uint16_t page) const {
  std::string_view title = page_title(index_[page]);
  if (letters_.size() > title.size()) return false;
  for (std::size_t at = 0; at + letters_.size() <= title.size(); ++at) {
    std::size_t k = 0;
    while (k < letters_.size() && fold_case(static_cast<std::uint8_t>(title[at + k])) ==
                                      fold_case(static_cast<std::uint8_t>(letters_[k])))
      ++k;
    if (k == letters_.size()) return true;
  }
  return false;
}

bool PageList::type_letter(std::uint8_t ch) {
  if (letters_.size() >= MAX_PAGE_TITLE) return false;
  letters_ += static_cast<char>(ch);
  // More letters only narrow: the titles still shown are the only ones to test.
  std::erase_if(shown_, [&](std::uint16_t page) { return !title_holds_letters(page); });
  select_after_letters();
  return true;
}

bool PageList::erase_letter() {
  if (letters_.empty()) return false;
  letters_.pop_back();
  shown_.clear();
  for (std::size_t page = 0; page < index_.size(); ++page)
    if (title_holds_letters(static_cast<std::uint16_t>(page)))
      shown_.push_back(static_cast<std::uint16_t>(page));
  select_after_letters();
  return true;
}

// The letters changed: the first title that holds them is selected, or the
// current page again when there are none.
void PageList::select_after_letters() {
  top_ = 0;
  selected_ = 0;
  if (letters_.empty())
    select_page(current_page_);
  else
    select(0);  // nothing when no title holds them
}

// The page is selected; with every title listed, entry n is page n.
void PageList::select_page(std::uint16_t page) {
  selected_ = 0;
  if (!shown_.empty()) select(page);
}

void PageList::select(int index) {
  if (shown_.empty()) return;
  selected_ = std::clamp(index, 0, static_cast<int>(shown_.size()) - 1);
  // The list scrolls as little as needed to keep the selection on screen.
  if (selected_ < top_) top_ = selected_;
  if (selected_ >= top_ + rows_) top_ = selected_ - rows_ + 1;
}

void PageList::move(int rows) { select(selected_ + rows); }
void PageList::first() { select(0); }
void PageList::last() { select(static_cast<int>(shown_.size()) - 1); }

bool PageList::select_row(int row) {
  int index = top_ + row;
  if (row < 0 || row >= rows_ || index >= static_cast<int>(shown_.size())) return false;
  select(index);
  return true;
}

std::optional<std::uint16_t> PageList::selected_page() const {
  if (shown_.empty()) return std::nullopt;
  return shown_[static_cast<std::size_t>(selected_)];
}

}  // namespace tqview
