/*
 * Builds the text of a C header that defines a macro for each page title, its value the page's
 * index counted from 0. The names for all titles are chosen first, and both the report of renamed
 * pages and the header are made from that one set, so they agree. File names and titles pass
 * through comment_text before they go into a comment.
 */
#include "tqtool/page_header.h"

#include <algorithm>

#include "compiler/c_header.h"
#include "tqtool/c_names.h"
#include "tqtool/page_pieces.h"

namespace tqtool {

namespace {

// The last part of a path, its characters outside printable ASCII as '?',
// so that any file name stands in a comment.
std::string printable_base_name(const std::string& path) {
  std::string base =
      path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  // Where char is signed, bytes from 80h up are negative and caught by the first test; where it is
  // unsigned, the second catches them.
  for (char& c : base)
    if (c < 0x20 || c > 0x7E) c = '?';
  return tqc::comment_text(base);
}

// The include guard, from the header's own name.
std::string guard_name(const std::string& header_path) {
  std::string base = header_path.substr(
      header_path.find_last_of('/') == std::string::npos ? 0 : header_path.find_last_of('/') + 1);
  std::string guard = title_name_part(base);
  if (guard.empty()) guard = "HELP_PAGES_H";
  if (!is_identifier(guard) || is_reserved_name(guard)) guard = "HEADER_" + guard;
  return guard;
}

std::string header_text(const std::string& input, const std::string& header_path,
                        const std::vector<std::string>& titles, const PageNames& names) {
  std::string guard = guard_name(header_path);
  std::string out;
  out += "/* " + printable_base_name(header_path) + ": the page numbers of " + printable_base_name(input) +
         ", one macro a page,\n   each beside the page's title. Made by tqtool header. */\n";
  out += "#ifndef " + guard + "\n#define " + guard + "\n\n";
  std::size_t width = 0;
  for (const std::string& name : names.names) width = std::max(width, name.size());
  for (std::size_t n = 0; n < titles.size(); ++n) {
    std::string line = "#define " + names.names[n];
    // Numbers start in one column: with names of 6 and 9 characters, width is 9 and the blanks are
    // 4 and 1.
    line.append(width - names.names[n].size() + 1, ' ');
    std::string number = std::to_string(n);
    // Right-aligned to the last page's number: of 12 pages the last is 11, so page 3 gets one
    // blank more.
    line.append(std::to_string(titles.size() - 1).size() - number.size(), ' ');
    line += number;
    std::string title = titles[n].empty() ? "(no title)" : tqc::comment_text(pc_text_utf8(titles[n]));
    line += "  /* " + title + " */\n";
    out += line;
  }
  out += "\n#endif\n";
  return out;
}

}  // namespace

PageHeader page_number_header(const std::string& input, const std::string& header_path,
                              const std::vector<std::string>& titles, const std::string& prefix) {
  PageNames macros = page_macro_names(titles, prefix);
  PageHeader header;
  for (std::size_t n : macros.renamed)
    header.report += "tqtool: header: page " + std::to_string(n) + " \"" + pc_text_utf8(titles[n]) +
                     "\" gives the name of an earlier page; it is " + macros.names[n] + "\n";
  header.text = header_text(input, header_path, titles, macros);
  return header;
}

}  // namespace tqtool
