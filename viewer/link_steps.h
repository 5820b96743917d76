// Tab and Shift+Tab: the start of the next or previous link on a page.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "viewer/page_place.h"

namespace tqview {

enum class LinkStep : std::uint8_t { next, previous };

// The first cell of every link of the page that the cursor can stand on
// and Enter would follow: in lines 0 to last_line, within the text area's
// width, with a character right after the start code and nothing before it
// on its line that ends the line's text for the lookup.
std::vector<PagePlace> link_places(std::span<const std::uint8_t> text, int last_line);

// The link start after `from` (next) or before it (previous), wrapping
// round the page; none on a page without links.
std::optional<PagePlace> step_to_link(std::span<const std::uint8_t> text, int last_line, PagePlace from,
                                      LinkStep step);

}  // namespace tqview
