#include "tqtool/json_writer.h"

#include <algorithm>

#include "tqtool/valid_utf8.h"

namespace tqtool {

namespace {

bool plain_json_text(std::string_view text) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

void write_json_string(OutputBuffer& out, std::string_view text) {
  // Most strings need no escape: names, numbers' keys, plain words.
  if (plain_json_text(text)) {
    out.put('"');
    out.append(text);
    out.put('"');
  } else {
    out.append(json_string(text));
  }
}

std::string json_string(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  if (plain_json_text(text)) return std::string("\"").append(text) + "\"";
  // What is not UTF-8 (a file name from the command line) is made so: a
  // JSON text is UTF-8 throughout.
  std::string utf8 = valid_utf8(text);
  std::string s = "\"";
  for (char c : utf8) {
    auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (b < 0x20) {
      s += "\\u00";
      s += digits[b >> 4];
      s += digits[b & 15];
    } else {
      s += c;
    }
  }
  return s + "\"";
}

void JsonWriter::deep_newline(std::size_t indent) {
  out_.put('\n');
  for (std::size_t done = 0; done < indent; ++done) out_.put(' ');
}

}  // namespace tqtool
