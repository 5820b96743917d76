// Names for C: a page title (bytes of the PC character set) made into a
// macro name that every C and C++ compiler accepts, and the tests of what
// the standards keep for themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tqtool {

// The ASCII letters that stand for a PC character when it is a letter:
// "E" for é, "AE" for æ, "SS" for ß; empty for any other character. Only
// ASCII letters and digits are kept as they are, raised to upper case.
std::string_view ascii_letters_of(std::uint8_t pc_char);

// The title's letters and digits in upper case, each run of other
// characters one "_", none at either end: "Suivi de l'état" gives
// "SUIVI_DE_L_ETAT". Empty when the title has no letter or digit.
std::string title_name_part(std::string_view title);

// Whether `name` is an identifier of C and C++: ASCII letters, digits and
// underscores, not starting with a digit.
bool is_identifier(std::string_view name);

// Whether C or C++ keeps the name for the language or its standard library,
// so that a header of ours must not define it: a keyword, a name with "__"
// or starting with "_" and a capital, and the standard headers' macro names
// and the patterns they reserve (NULL, EOF, E..., SIG..., LC_..., INT..._MAX).
bool is_reserved_name(std::string_view name);

// Whether `prefix` can start every name: empty, or the start of an
// identifier that no reserved pattern covers.
bool is_usable_prefix(std::string_view prefix);

// One macro name a page, in page order: the prefix, then the title's name
// part (or "PAGE_n" for a title without letters); a name that would start
// with a digit or be reserved gets "PAGE_" after the prefix, and a name
// already given gets "_2", "_3" ... `renamed` lists the pages whose name
// had to be made unique.
struct PageNames {
  std::vector<std::string> names;
  std::vector<std::size_t> renamed;
};
PageNames page_macro_names(const std::vector<std::string>& titles, std::string_view prefix);

}  // namespace tqtool
