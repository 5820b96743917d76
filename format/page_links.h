// Links in page text: the text after a link's start code names the page it
// leads to, by that page's title.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "format/help_format.h"

// The most characters of a link text that are compared with the titles.
inline constexpr std::size_t MAX_LINK_TEXT = 32;

bool is_link_start(std::uint8_t code);

// A link text held in place, for readers that look up every link of a file.
struct LinkText {
  char bytes[MAX_LINK_TEXT] = {};
  std::size_t size = 0;
  std::string_view view() const { return {bytes, size}; }
};

// The link text that begins at `position`, right after a start code: the
// characters up to the next style code, a glyph as its character, at most
// MAX_LINK_TEXT bytes. A line end, a page end or a space run inside is taken
// as it stands (so such a link matches no title); a page end ends the text.
LinkText read_link_text(std::span<const std::uint8_t> text, std::size_t position);
std::string page_link_text(std::span<const std::uint8_t> text, std::size_t position);

// What of a link text is compared with the titles: its bytes up to its
// first zero byte (a glyph of 00h), where a title ends.
std::string_view compared_link_text(std::string_view link_text);

// The title field, up to its zero byte, equals the compared link text byte
// for byte; a field without a zero byte equals nothing.
bool title_matches_link(const char (&title)[32], std::string_view link_text);
