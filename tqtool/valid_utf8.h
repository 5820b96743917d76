// Bytes from outside (a file name, a damaged field) made fit for a document
// that must be UTF-8: JSON and HTML.
#pragma once

#include <string>
#include <string_view>

namespace tqtool {

// The bytes with each sequence that is not UTF-8 (a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate, a code point
// past U+10FFFF) replaced by U+FFFD, one for each of its bytes.
std::string valid_utf8(std::string_view bytes);

// "68E96C70": the bytes in hexadecimal, two digits each.
std::string hex_bytes(std::string_view bytes);

}  // namespace tqtool
