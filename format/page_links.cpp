#include "format/page_links.h"

#include "format/page_text_reader.h"

bool is_link_start(std::uint8_t code) { return code == PT_LINK1_ON || code == PT_LINK2_ON; }

LinkText read_link_text(std::span<const std::uint8_t> text, std::size_t position) {
  LinkText link;
  auto add = [&](std::uint8_t b) { link.bytes[link.size++] = static_cast<char>(b); };
  // Plain characters, most of any link text, without stepping item by item.
  while (link.size < MAX_LINK_TEXT && position < text.size() && text[position] >= 0x20) add(text[position++]);
  PageTextReader reader(text, position);
  while (link.size < MAX_LINK_TEXT) {
    PageItem item = reader.next();
    if (item.token == PageToken::character || item.token == PageToken::glyph) {
      add(item.value);
    } else if (item.token == PageToken::style_code) {
      break;  // the next style code ends the link
    } else if (item.token == PageToken::space_run) {
      // A run inside a link is taken as it stands, its count included.
      add(PT_SPACE_RUN);
      if (link.size < MAX_LINK_TEXT) add(item.value);
    } else {
      add(item.value);  // a line end, a page end or another code
      if (item.token == PageToken::page_end) break;
    }
  }
  return link;
}

std::string page_link_text(std::span<const std::uint8_t> text, std::size_t position) {
  return std::string(read_link_text(text, position).view());
}

std::string_view compared_link_text(std::string_view link_text) {
  return link_text.substr(0, link_text.find('\0'));
}

bool title_matches_link(const char (&title)[32], std::string_view link_text) {
  std::string_view compared = compared_link_text(link_text);
  return compared.size() < sizeof title &&
         compared.compare(0, compared.size(), title, compared.size()) == 0 && title[compared.size()] == '\0';
}
