// Writing JSON: strings escaped, and the commas between members and
// elements kept track of.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tqtool/output_buffer.h"

namespace tqtool {

// A JSON string literal of UTF-8 text; a sequence that is not UTF-8 becomes
// U+FFFD.
std::string json_string(std::string_view utf8);
// The same, written to the buffer.
void write_json_string(OutputBuffer& out, std::string_view utf8);

// Two blanks a level, a member or an element a line.
class JsonWriter {
 public:
  explicit JsonWriter(OutputBuffer& out) : out_(out) {}

  void begin_object() { begin('{'); }
  void end_object() {
    end('}');
    if (open_.empty()) out_.put('\n');
  }
  void begin_array() { begin('['); }
  void end_array() { end(']'); }
  // The name of the next member of an object: the writer's own names,
  // which need no escape.
  template <std::size_t N>
  void key(const char (&name)[N]) {
    before_value();
    out_.put('"');
    out_.append_fixed<N - 1>(name);
    out_.append_fixed<3>("\": ");
    after_key_ = true;
  }
  void value(std::string_view utf8) {
    before_value();
    write_json_string(out_, utf8);
  }
  void value(const char* utf8) { value(std::string_view(utf8)); }
  template <std::integral T>
  requires(!std::same_as<T, bool>) void value(T number) {
    before_value();
    out_.number(static_cast<std::uint64_t>(number));
  }
  void value(bool flag) {
    before_value();
    out_.append(flag ? "true" : "false");
  }
  void null() {
    before_value();
    out_.append("null");
  }
  // An absent value as null.
  template <typename T>
  void value(const std::optional<T>& v) {
    if (v)
      value(*v);
    else
      null();
  }
  // The objects and arrays open: a value written now stands in the last
  // of them, its members (if it is an object) a level deeper.
  std::size_t depth() const { return open_.size(); }
  // The next value, which the caller writes to the buffer as JSON text.
  OutputBuffer& raw_value() {
    before_value();
    return out_;
  }

  template <std::size_t N, typename T>
  void member(const char (&name)[N], const T& v) {
    key(name);
    value(v);
  }

 private:
  void begin(char bracket) {
    before_value();
    out_.put(bracket);
    open_.push_back(0);
  }
  void end(char bracket) {
    bool any = open_.back() != 0;
    open_.pop_back();
    if (any) newline();
    out_.put(bracket);
  }
  void before_value() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (open_.empty()) return;
    if (open_.back()) out_.put(',');
    open_.back() = 1;
    newline();
  }
  // A line end and the indent of the level.
  void newline() {
    std::size_t indent = 2 * open_.size();
    if (indent + 1 <= sizeof BLANKS - 1)
      out_.append_prefix<sizeof BLANKS - 1>(BLANKS, indent + 1);
    else
      deep_newline(indent);
  }
  void deep_newline(std::size_t indent);

  static constexpr char BLANKS[] =
      "\n                                                                                          ";

  OutputBuffer& out_;
  // For each open object or array: whether it has an element yet.
  std::string open_;
  bool after_key_ = false;
};

}  // namespace tqtool
