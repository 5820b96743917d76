// Writing JSON: strings escaped, and the commas between members and
// elements kept track of.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tqtool {

// A JSON string literal of UTF-8 text; a sequence that is not UTF-8 becomes
// U+FFFD.
std::string json_string(std::string_view utf8);

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The name of the next member of an object.
  void key(std::string_view name);
  void value(std::string_view utf8);
  void value(const char* utf8) { value(std::string_view(utf8)); }
  template <std::integral T>
  requires(!std::same_as<T, bool>) void value(T number) { number_value(static_cast<std::uint64_t>(number)); }
  void value(bool flag);
  void null();
  // An absent value as null.
  template <typename T>
  void value(const std::optional<T>& v) {
    if (v)
      value(*v);
    else
      null();
  }

  template <typename T>
  void member(std::string_view name, const T& v) {
    key(name);
    value(v);
  }

 private:
  void number_value(std::uint64_t number);
  void begin(char bracket);
  void end(char bracket);
  void before_value();
  void newline();

  std::ostream& out_;
  // For each open object or array: whether it has an element yet.
  std::vector<bool> open_;
  bool after_key_ = false;
};

}  // namespace tqtool
