// The pages of a help file by their titles, built once for the file, so that
// finding a link's page costs one look-up however many pages there are.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "format/help_format.h"

class TitleTable {
 public:
  TitleTable() = default;
  // The titles of `index`, which must outlive the table. A title field
  // without a zero byte is no title: no link names it.
  explicit TitleTable(std::span<const PageEntry> index);

  // The first page, in index order, whose title the link text names: its
  // bytes up to its first zero byte equal the title up to its own.
  std::optional<std::uint16_t> link_target(std::string_view link_text) const;

 private:
  // Keys are views into the index's title fields.
  std::unordered_map<std::string_view, std::uint16_t> first_page_;
};
