/*
 * Walks a page text once from its start, counting cells, and notes where each link that can be
 * followed begins; a step then picks the cursor's neighbour from that list. The list is built
 * afresh on every step, so nothing is kept between calls.
 */
#include "viewer/link_steps.h"

#include "format/page_links.h"
#include "format/page_text_reader.h"
#include "format/text_area.h"

namespace tqview {

std::vector<PagePlace> link_places(std::span<const std::uint8_t> text, int last_line) {
  std::vector<PagePlace> places;
  PageTextReader reader(text);
  int line = 0;
  int cells = 0;
  // A code that the lookup takes for the end of the line's text: nothing
  // after it on the line can be followed.
  bool line_cut = false;
  for (;;) {
    PageItem item = reader.next();
    switch (item.token) {
      case PageToken::character:
      case PageToken::glyph:
        ++cells;
        break;
      case PageToken::space_run:
        cells += item.value;
        break;
      case PageToken::line_end:
        if (++line > last_line) return places;
        cells = 0;
        line_cut = false;
        break;
      case PageToken::style_code: {
        if (line_cut || !is_link_start(item.value)) break;
        PageToken first = reader.peek().token;
        // Cells count from 1, so a start code after three characters gives cell 4.
        bool has_text = first == PageToken::character || first == PageToken::glyph;
        if (has_text && cells + 1 <= TEXT_COLS) places.push_back({line, cells + 1});
        break;
      }
      case PageToken::other_code:
        line_cut = true;
        break;
      case PageToken::page_end:
        return places;
    }
    if (!item.intact) return places;  // a damaged operand ends the page
  }
}

std::optional<PagePlace> step_to_link(std::span<const std::uint8_t> text, int last_line, PagePlace from,
                                      LinkStep step) {
  // Places come in reading order, so each scan below meets the nearest one first. A cursor already
  // on a link start fails both strict comparisons and moves on.
  std::vector<PagePlace> places = link_places(text, last_line);
  if (places.empty()) return std::nullopt;
  if (step == LinkStep::next) {
    for (const PagePlace& place : places)
      if (place > from) return place;
    return places.front();
  }
  for (auto it = places.rbegin(); it != places.rend(); ++it)
    if (*it < from) return *it;
  return places.back();
}

}  // namespace tqview
