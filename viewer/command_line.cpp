/*
 * Turns the program's arguments into a CommandLine, and later that line into a page of a loaded
 * help file. The steps are separate because the first needs no file, while a page number or title
 * can be checked only against a loaded one. Failures are left as text in an error string for the
 * caller to print. Titles are converted to PC characters first, for the lookup among the file's
 * own titles.
 */
#include "viewer/command_line.h"

#include <cstring>
#include <string_view>

#include "format/cp437.h"
#include "format/page_links.h"

namespace tqview {

namespace {

// The PC characters of a UTF-8 text, or none when the text is not UTF-8 or
// names a character the PC lacks.
std::optional<std::string> pc_characters(std::string_view utf8) {
  std::string pc;
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    // Fewer than extra + 1 bytes left means a sequence cut off at the end.
    if (extra < 0 || utf8.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
    // The mask keeps the lead byte's payload bits: C3 A9 gives 0x03 here, then 0x03 << 6 | 0x29 =
    // 0xE9.
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      code = code << 6 | (c & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    if (code < 0x20) {
      pc += static_cast<char>(code);  // as typed: no glyph stands for it
      continue;
    }
    int ch = cp437_from_code_point(code);
    if (ch < 0) return std::nullopt;
    pc += static_cast<char>(ch);
  }
  return pc;
}

bool is_option(const char* arg) {
  return std::strcmp(arg, "--page") == 0 || std::strcmp(arg, "--title") == 0 || std::strcmp(arg, "--watch") == 0;
}

}  // namespace

CommandLine read_command_line(int argc, char** argv) {
  CommandLine line;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // In first place only the three known names are options, so a file name such as -x works
    // there; a lone '-' is a file name anywhere.
    bool option = !options_done && (is_option(arg) || (i > 1 && arg[0] == '-' && arg[1] != '\0'));
    if (!options_done && i > 1 && std::strcmp(arg, "--") == 0) {
      options_done = true;
    } else if (!option) {
      if (line.file != nullptr) {
        line.error = std::string("one help file only, not also '") + arg + "'";
        return line;
      }
      line.file = arg;
    } else if (!is_option(arg)) {
      line.error = std::string("unknown option '") + arg + "'";
      return line;
    } else if (std::strcmp(arg, "--watch") == 0) {
      line.watch = true;
    } else if (i + 1 == argc) {
      line.error = std::string(arg) + (arg[2] == 'p' ? " needs a page number" : " needs a page title");
      return line;
    } else if (line.opens_a_page()) {
      line.error = "--page or --title, once";
      return line;
    } else if (arg[2] == 'p') {
      const char* number = argv[++i];
      char* end = nullptr;
      unsigned long n = std::strtoul(number, &end, 10);
      // strtoul would also take leading blanks or a sign, hence the test of the first character. A
      // number too large comes back as ULONG_MAX, which start_page refuses as beyond the last
      // page.
      if (number[0] < '0' || number[0] > '9' || *end != '\0') {
        line.error = std::string("--page needs a page number (0 is the first page), not '") + number + "'";
        return line;
      }
      line.page = n;
    } else {
      // The next argument is the title whatever it looks like, even --watch.
      line.title_given = argv[++i];
      line.title = pc_characters(line.title_given).value_or(line.title_given);
    }
  }
  // An empty command line is no error here: file stays null and error empty.
  if (line.file == nullptr && line.error.empty() && (line.opens_a_page() || line.watch))
    line.error = "no help file named";
  return line;
}

std::optional<std::uint16_t> start_page(const CommandLine& line, const HelpFile& file, std::string* error) {
  std::size_t count = file.pages().size();
  if (line.page) {
    // Compared before narrowing: cast first, 65536 would become page 0.
    if (*line.page < count) return static_cast<std::uint16_t>(*line.page);
    *error = "there is no page " + std::to_string(*line.page) + " in " + line.file + " (its pages are 0 to " +
             std::to_string(count - 1) + ")";
    return std::nullopt;
  }
  if (line.title) {
    if (std::optional<std::uint16_t> page = file.page_titles.link_target(*line.title)) return page;
    *error = "no page of " + std::string(line.file) + " is titled '" + line.title_given + "'";
    return std::nullopt;
  }
  return std::uint16_t{0};
}

}  // namespace tqview
