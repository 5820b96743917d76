// The pages of a help file by their titles, built once for the file, so that
// finding a link's page costs one look-up however many pages there are.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "format/help_format.h"
#include "format/page_links.h"

class TitleTable;

// The pages of the links of one reading, one after the other: a link text
// equal to the one before it is not looked up again, as links of a page
// often name the same page.
class LinkTargets {
 public:
  explicit LinkTargets(const TitleTable& titles) : titles_(titles) {}
  // Inline: a file of links asks it for each of millions of links.
  std::optional<std::uint16_t> of(const LinkText& link) {
    // Link texts are compared whole: the bytes past their size are zero.
    if (looked_up_ && link.size == last_.size && std::memcmp(link.bytes, last_.bytes, sizeof link.bytes) == 0)
      return target_;
    return look_up(link);
  }

 private:
  std::optional<std::uint16_t> look_up(const LinkText& link);

  const TitleTable& titles_;
  LinkText last_;  // its bytes past its size are zero, as every link text's
  bool looked_up_ = false;
  std::optional<std::uint16_t> target_;
};

class TitleTable {
 public:
  TitleTable() = default;
  // The titles of `index`, which must outlive the table. A title field
  // without a zero byte is no title: no link names it.
  explicit TitleTable(std::span<const PageEntry> index);
  // The same for a file whose header claims `page_count` pages, more than
  // the records of `index` that it holds: the records it lacks read as zero,
  // so the first of them has the empty title.
  TitleTable(std::span<const PageEntry> index, std::size_t page_count);

  // The first page, in index order, whose title the link text names: its
  // bytes up to its first zero byte equal the title up to its own.
  std::optional<std::uint16_t> link_target(std::string_view link_text) const;

 private:
  static std::uint32_t hash(std::string_view title);

  std::span<const PageEntry> index_;
  // Open addressing, a power of two of slots, at most half of them taken:
  // each slot 0 or 1 + the first page of a title.
  std::vector<std::uint16_t> slots_;
  bool lacks_records_ = false;  // pages past the index have the empty title
};
