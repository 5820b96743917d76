/*
 * Loads a named file into a HelpFile, building it first when the name is that of a help text or a
 * help source. Such an input is read whole, compiled to an image in memory and opened from there;
 * other names are opened directly as help files. The first step that fails leaves its message in
 * *problem and ends the build. Messages of the read and build steps go through message_box_text,
 * which turns UTF-8 into the PC's one-byte characters.
 */
#include "tqview/live_source.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "format/cp437.h"
#include "tqtool/help_build.h"
#include "tqtool/help_text_check.h"
#include "tqtool/help_text_glyphs.h"
#include "tqtool/tool_files.h"

namespace tqview {

namespace {

// The code point at text[*i], moving past it; a byte that starts no
// character of UTF-8 is taken for U+FFFD.
char32_t next_code_point(const std::string& text, std::size_t* i) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  std::uint8_t lead = byte(*i);
  int extra = lead < 0x80             ? 0
              : (lead & 0xE0) == 0xC0 ? 1
              : (lead & 0xF0) == 0xE0 ? 2
              : (lead & 0xF8) == 0xF0 ? 3
                                      : -1;
  // The lead byte and its extra bytes must all be there: with 2 bytes left and extra 2, the
  // character is cut short.
  if (extra < 0 || text.size() - *i <= static_cast<std::size_t>(extra)) {
    ++*i;
    return U'\uFFFD';
  }
  // Keeps the lead byte's payload: 5 bits for extra 1, 4 for 2, 3 for 3. E2 82 AC starts with 2,
  // then gives 0x82 and 0x20AC.
  char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if ((byte(*i + k) & 0xC0) != 0x80) {
      // Only the lead byte is passed, so the bytes after it are looked at again as possible
      // characters.
      ++*i;
      return U'\uFFFD';
    }
    cp = (cp << 6) | (byte(*i + k) & 0x3F);
  }
  *i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

std::string leaf_of(const std::string& name) {
  std::string::size_type slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

bool is_buildable_name(const std::string& name) {
  // The size test refuses a bare ".src".
  return tqtool::is_help_text_name(name) || (name.size() > 4 && name.ends_with(".src"));
}

std::string message_box_text(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = next_code_point(utf8, &i);
    if (cp == U'~') {
      out += '-';  // the box would take it for a mark
    } else if (int pc = cp437_from_code_point(cp); pc >= 0x20) {
      out += static_cast<char>(pc);
    } else if (std::string_view stand_in = tqtool::ascii_stand_in(cp); !stand_in.empty()) {
      out += stand_in;
    } else {
      out += '?';
    }
  }
  return out;
}

bool LiveSource::build(HelpFile* file, std::string* problem) {
  if (!is_buildable_name(name_)) {
    // A help file that tqc makes anew is shown anew.
    LoadResult loaded = file->open_help_file(name_.c_str());
    if (loaded == LOAD_OK) return true;
    *problem = load_error_message(loaded);
    return false;
  }
  const std::string shown = leaf_of(name_);
  const bool help_text = tqtool::is_help_text_name(name_);
  std::string input;
  std::string error;
  if (!tqtool::read_input_file(
          name_, help_text ? tqtool::InputKind::help_text : tqtool::InputKind::help_source, &input, &error)) {
    *problem = message_box_text(shown + ": " + error);
    return false;
  }
  // The build gets the full name, while messages show only its last part.
  tqtool::HelpBuild built = tqtool::build_help(name_, tqtool::byte_span(input));
  if (!built.built()) {
    *problem = message_box_text(tqtool::build_failure_line(shown, built));
    return false;
  }
  std::vector<std::uint8_t> image(built.help_file.begin(), built.help_file.end());
  LoadResult loaded = file->open_help_image(std::move(image));
  if (loaded != LOAD_OK) {
    *problem = load_error_message(loaded);
    return false;
  }
  return true;
}

}  // namespace tqview
