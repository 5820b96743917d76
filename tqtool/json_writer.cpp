#include "tqtool/json_writer.h"

#include <algorithm>

#include "tqtool/valid_utf8.h"

namespace tqtool {

std::string json_string(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  // Most strings need no escape: names, numbers' keys, plain words.
  bool plain = true;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x80 || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  }
  if (plain) return std::string("\"").append(text) + "\"";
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

void JsonWriter::newline() {
  // The indent from a row of blanks, without a string made for each line.
  static constexpr char BLANKS[] = "\n                                                                ";
  std::size_t indent = 2 * open_.size();
  std::size_t first = std::min(indent, sizeof BLANKS - 2);
  out_.write(BLANKS, static_cast<std::streamsize>(1 + first));
  for (std::size_t done = first; done < indent; ++done) out_.put(' ');
}

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (open_.empty()) return;
  if (open_.back()) out_ << ',';
  open_.back() = true;
  newline();
}

void JsonWriter::begin(char bracket) {
  before_value();
  out_ << bracket;
  open_.push_back(false);
}

void JsonWriter::end(char bracket) {
  bool any = open_.back();
  open_.pop_back();
  if (any) newline();
  out_ << bracket;
}

void JsonWriter::begin_object() { begin('{'); }

void JsonWriter::end_object() {
  end('}');
  if (open_.empty()) out_ << '\n';
}

void JsonWriter::begin_array() { begin('['); }

void JsonWriter::end_array() { end(']'); }

void JsonWriter::key(std::string_view name) {
  before_value();
  out_ << '"' << name << "\": ";  // the writer's own names need no escape
  after_key_ = true;
}

void JsonWriter::value(std::string_view utf8) {
  before_value();
  out_ << json_string(utf8);
}

void JsonWriter::number_value(std::uint64_t number) {
  before_value();
  out_ << number;
}

void JsonWriter::value(bool flag) {
  before_value();
  out_ << (flag ? "true" : "false");
}

void JsonWriter::null() {
  before_value();
  out_ << "null";
}

}  // namespace tqtool
