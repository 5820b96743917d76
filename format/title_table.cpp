/*
 * Builds an open-addressing hash table from page titles to page numbers and answers link texts
 * from it. The constructor fills the slots by linear probing, and link_target walks the same path
 * until a match or a free slot. LinkTargets keeps the last text and its answer, so a repeated link
 * skips the search.
 */
#include "format/title_table.h"

#include <algorithm>
#include <cstring>

#include "format/page_links.h"

namespace {

// The title of a field up to its zero byte; false for a field without one.
bool title_of(const PageEntry& entry, std::string_view* title) {
  const void* end = std::memchr(entry.title, '\0', sizeof entry.title);
  if (end == nullptr) return false;
  *title =
      std::string_view(entry.title, static_cast<std::size_t>(static_cast<const char*>(end) - entry.title));
  return true;
}

}  // namespace

std::optional<std::uint16_t> LinkTargets::look_up(const LinkText& link) {
  last_ = link;
  // Set even when no page is found, so a repeated dead link is answered from target_ too.
  looked_up_ = true;
  target_ = titles_.link_target(link.view());
  return target_;
}

std::uint32_t TitleTable::hash(std::string_view title) {
  std::uint32_t h = 2166136261u;  // FNV-1a: titles are short
  for (char c : title) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return h;
}

TitleTable::TitleTable(std::span<const PageEntry> index) : index_(index) {
  if (index.empty()) return;
  // Doubled to at least twice the page count (5 pages give 16 slots), so a probe always meets a
  // free slot.
  std::size_t size = 4;
  while (size < 2 * index.size()) size *= 2;
  slots_.assign(size, 0);
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < index.size(); ++i) {
    std::string_view title;
    if (!title_of(index[i], &title)) continue;
    for (std::size_t s = hash(title) & mask;; s = (s + 1) & mask) {
      if (slots_[s] == 0) {
        slots_[s] = static_cast<std::uint16_t>(i + 1);
        break;
      }
      std::string_view other;
      // Cannot fail here: only pages whose title has a zero byte get a slot.
      title_of(index[slots_[s] - 1], &other);
      if (other == title) break;  // an earlier page keeps its title
    }
  }
}

TitleTable::TitleTable(std::span<const PageEntry> index, std::size_t page_count) : TitleTable(index) {
  lacks_records_ = page_count > index.size();
}

std::optional<std::uint16_t> TitleTable::link_target(std::string_view link_text) const {
  // Up to the first zero byte, as compared_link_text gives it.
  std::size_t length = 0;
  while (length < link_text.size() && link_text[length] != '\0') ++length;
  std::string_view compared = link_text.substr(0, length);
  if (!slots_.empty() && compared.size() < sizeof(PageEntry::title)) {  // else longer than any title
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash(compared) & mask; slots_[s] != 0; s = (s + 1) & mask) {
      const char* title = index_[slots_[s] - 1].title;
      // The zero byte test rejects a title that merely begins with the link text.
      if (title[compared.size()] == '\0' && std::equal(compared.begin(), compared.end(), title))
        return static_cast<std::uint16_t>(slots_[s] - 1);
    }
  }
  // An indexed page with an empty title has already been returned above, as it comes first.
  if (lacks_records_ && compared.empty()) return static_cast<std::uint16_t>(index_.size());
  return std::nullopt;
}
