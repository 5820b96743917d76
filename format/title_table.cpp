#include "format/title_table.h"

#include <cstring>

#include "format/page_links.h"

TitleTable::TitleTable(std::span<const PageEntry> index) {
  first_page_.reserve(index.size());
  for (std::size_t i = 0; i < index.size(); ++i) {
    const char* title = index[i].title;
    const void* end = std::memchr(title, '\0', sizeof index[i].title);
    if (end == nullptr) continue;
    std::string_view key(title, static_cast<std::size_t>(static_cast<const char*>(end) - title));
    first_page_.try_emplace(key, static_cast<std::uint16_t>(i));  // an earlier page keeps its title
  }
}

std::optional<std::uint16_t> TitleTable::link_target(std::string_view link_text) const {
  auto found = first_page_.find(compared_link_text(link_text));
  if (found == first_page_.end()) return std::nullopt;
  return found->second;
}
