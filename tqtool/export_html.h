// A help file as one HTML page for readers: a list of the pages, then each
// page under its title, drawn as the help window draws it, with links to the
// contents and to the pages before and after it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/help_format.h"

namespace tqtool {

// The colours of the HTML page, as CSS colours "#rrggbb".
struct HtmlTheme {
  std::string_view name;
  std::string_view body_text, body_background;  // the heading, the list of pages, the page links
  std::string_view nav_link;                    // on body_background
  std::string_view title_text, title_background;
  std::string_view page_text, page_background;
  std::string_view link1, link2, emphasis, dead_link;  // on page_background
  bool bold_emphasis;
};

// The readable theme (the default) and the help window's own colours.
const HtmlTheme& readable_theme();
const HtmlTheme& pc_theme();
const HtmlTheme* html_theme_named(std::string_view name);  // nullptr if none is

// A colour of text and the colour behind it, as the theme sets them.
struct TextColours {
  std::string_view what;
  std::string_view text, background;
};
std::vector<TextColours> text_colours(const HtmlTheme& theme);

struct HtmlOptions {
  std::string lang;  // the page's language code, or empty for none
  std::string contents_word = "Contents";
  std::string previous_word = "Previous";
  std::string next_word = "Next";
  const HtmlTheme* theme = &readable_theme();
};

// heading: UTF-8. The index gives the pages' titles, which links lead to;
// texts[n] is page n's text, its page end included.
std::string export_html(std::string_view heading, std::span<const PageEntry> index,
                        std::span<const std::span<const std::uint8_t>> texts, const HtmlOptions& options);
// The same, written to `out` as it is made, so that a large export is never
// held whole in memory.
void export_html(std::ostream& out, std::string_view heading, std::span<const PageEntry> index,
                 std::span<const std::span<const std::uint8_t>> texts, const HtmlOptions& options);
// The text of page n, valid until the next page is asked for; none when it
// cannot be read.
using ExportedText = std::function<std::optional<std::span<const std::uint8_t>>(std::size_t n)>;
// The same with each page's text asked for when its turn comes, so that only
// one page is held at once; false when a page cannot be read, the page
// written only as far as its text.
bool export_html(std::ostream& out, std::string_view heading, std::span<const PageEntry> index,
                 const ExportedText& text_of, const HtmlOptions& options);

// The anchors of the pages: made from their titles (lower case, a hyphen
// for each stretch of other characters), so that they stay when pages are
// added, with a number after a title's second use; "page-N" for a page
// without a title. No anchor is one of the "page-N" that the pages keep as
// a second name, nor "top", the list of pages.
std::vector<std::string> page_anchors(std::span<const PageEntry> index);

}  // namespace tqtool
