// The page list's model: every page title in file order, narrowed to the
// titles that hold the letters typed, with a selection and the first row
// shown.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/help_format.h"

namespace tqview {

// A title field as shown: up to its zero byte, at most MAX_PAGE_TITLE
// characters.
std::string_view page_title(const PageEntry& entry);

class PageList {
 public:
  // The list of every page, the current page selected, `rows` rows shown.
  PageList(std::span<const PageEntry> index, std::uint16_t current_page, int rows);

  // Narrows the list to the titles that hold the typed letters (case
  // ignored for letters) and selects the first of them; false when the
  // letters are as long as a title can be, and nothing is added.
  bool type_letter(std::uint8_t ch);
  // Takes the last letter back and widens the list again, the first title
  // selected, or the current page once no letter is left; false with none.
  bool erase_letter();

  void move(int rows);  // down for positive rows, up for negative; stops at the ends
  void move_page(int pages) { move(pages * rows_); }
  void first();
  void last();
  // Selects the shown row (0 = the list's first row on screen); false when
  // that row holds no title.
  bool select_row(int row);

  std::string_view letters() const { return letters_; }
  // The pages listed, in file order.
  const std::vector<std::uint16_t>& shown() const { return shown_; }
  // Indexes into shown(): the selected entry and the first one on screen.
  int selected() const { return selected_; }
  int top() const { return top_; }
  std::optional<std::uint16_t> selected_page() const;
  std::uint16_t current_page() const { return current_page_; }
  int rows() const { return rows_; }

 private:
  void select(int index);
  void select_after_letters();
  void select_page(std::uint16_t page);
  bool title_holds_letters(std::uint16_t page) const;

  std::span<const PageEntry> index_;
  std::uint16_t current_page_;
  int rows_;
  std::string letters_;  // as typed
  std::vector<std::uint16_t> shown_;
  int selected_ = 0;
  int top_ = 0;
};

}  // namespace tqview
