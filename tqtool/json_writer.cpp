#include "tqtool/json_writer.h"

#include "tqtool/valid_utf8.h"

namespace tqtool {

std::string json_string(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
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

void JsonWriter::newline() { out_ << '\n' << std::string(2 * open_.size(), ' '); }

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
  out_ << json_string(name) << ": ";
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
