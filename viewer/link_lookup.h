// Links under a cell of a page text, the pages they lead to, and the width
// of a page line. Nothing here changes page or moves the cursor: the help
// window does, with what these find.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "format/page_links.h"
#include "viewer/help_file.h"

namespace tqview {

using ::MAX_LINK_TEXT;

// The last link text found, NUL-terminated.
using LinkText = std::uint8_t[MAX_LINK_TEXT + 1];

// 1 when cell `cell` (from 1) of line `line` of the page text lies on a
// link, with its text copied into link_text; 0 otherwise.
int find_link_at(std::span<const std::uint8_t> page_text, std::int16_t line, std::int16_t cell,
                 LinkText& link_text);
// The page that a link at cell `cell` of line `line` of the file's page
// text leads to: the first page whose title is the link text. None when
// the cell lies on no link or no title matches; link_text holds the link
// text whenever a link was found.
std::optional<std::uint16_t> link_page_at(const HelpFile& file, std::int16_t line, std::int16_t cell,
                                          LinkText& link_text);
// The cells that line `line` of the page text takes, at least 1.
int line_width(std::span<const std::uint8_t> page_text, std::int16_t line);

}  // namespace tqview
