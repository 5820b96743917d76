/*
 * Turns page titles into macro names for a C header. A title is first reduced to capitals, digits
 * and single underscores; page_macro_names then puts the prefix in front, steers the result away
 * from names that the language or its headers keep, and numbers repeats in page order. The same
 * tests serve to judge a prefix before it is used. No state is kept between calls.
 */
#include "tqtool/c_names.h"

#include <algorithm>
#include <array>
#include <set>

namespace tqtool {

namespace {

// Plain ranges instead of the <cctype> functions: the answer does not depend on the locale, and a
// PC character above 7Fh, negative where char is signed, is simply none of these.
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_upper(c) || is_lower(c) || is_digit(c); }

// The name must be longer than the start, or there would be no next character to test. With the
// start "E", "E2" and "ERROR" match but "E" alone does not.
bool starts_with_then(std::string_view name, std::string_view start, bool (*then)(char)) {
  return name.size() > start.size() && name.starts_with(start) && then(name[start.size()]);
}

// The names that the language itself takes: C's and C++'s keywords and the
// alternative tokens of C++.
constexpr std::array KEYWORDS{
    "alignas",
    "alignof",
    "and",
    "and_eq",
    "asm",
    "auto",
    "bitand",
    "bitor",
    "bool",
    "break",
    "case",
    "catch",
    "char",
    "char8_t",
    "char16_t",
    "char32_t",
    "class",
    "compl",
    "concept",
    "const",
    "consteval",
    "constexpr",
    "constinit",
    "const_cast",
    "continue",
    "co_await",
    "co_return",
    "co_yield",
    "decltype",
    "default",
    "delete",
    "do",
    "double",
    "dynamic_cast",
    "else",
    "enum",
    "explicit",
    "export",
    "extern",
    "false",
    "float",
    "for",
    "friend",
    "goto",
    "if",
    "inline",
    "int",
    "long",
    "mutable",
    "namespace",
    "new",
    "noexcept",
    "not",
    "not_eq",
    "nullptr",
    "operator",
    "or",
    "or_eq",
    "private",
    "protected",
    "public",
    "register",
    "reinterpret_cast",
    "requires",
    "restrict",
    "return",
    "short",
    "signed",
    "sizeof",
    "static",
    "static_assert",
    "static_cast",
    "struct",
    "switch",
    "template",
    "this",
    "thread_local",
    "throw",
    "true",
    "try",
    "typedef",
    "typeid",
    "typename",
    "union",
    "unsigned",
    "using",
    "virtual",
    "void",
    "volatile",
    "wchar_t",
    "while",
    "xor",
    "xor_eq",
    "assert",
    "errno",
    "offsetof",
    "setjmp",
    "va_arg",
    "va_copy",
    "va_end",
    "va_start",
    "complex",
    "imaginary",
    "noreturn",
    "main",
};

// Macro names of the standard C headers (and POSIX's most common) that no
// pattern below covers.
constexpr std::array STANDARD_MACROS{
    "NULL",
    "EOF",
    "WEOF",
    "BUFSIZ",
    "FILENAME_MAX",
    "FOPEN_MAX",
    "TMP_MAX",
    "L_tmpnam",
    "SEEK_SET",
    "SEEK_CUR",
    "SEEK_END",
    "EXIT_SUCCESS",
    "EXIT_FAILURE",
    "RAND_MAX",
    "MB_CUR_MAX",
    "CHAR_BIT",
    "CLOCKS_PER_SEC",
    "NDEBUG",
    "HUGE_VAL",
    "HUGE_VALF",
    "HUGE_VALL",
    "INFINITY",
    "NAN",
    "DECIMAL_DIG",
    "I",
    "CMPLX",
    "CMPLXF",
    "CMPLXL",
    "ONCE_FLAG_INIT",
    "TSS_DTOR_ITERATIONS",
    "MATH_ERRNO",
    "MATH_ERREXCEPT",
    "math_errhandling",
    "BYTE_ORDER",
    "LITTLE_ENDIAN",
    "BIG_ENDIAN",
    "STDIN_FILENO",
    "STDOUT_FILENO",
    "STDERR_FILENO",
    "R_OK",
    "W_OK",
    "X_OK",
    "F_OK",
    "TRUE",
    "FALSE",
};

// Starts of names that a standard header keeps for itself when a capital
// (or, where said, another character) follows.
constexpr std::array RESERVED_STARTS{
    "E",       "LC_",    "SIG",           "FE_",   "FP_",      "FLT_",  "DBL_",   "LDBL_",
    "ATOMIC_", "TIME_",  "MEMORY_ORDER_", "S_",    "O_",       "SA_",   "POSIX_", "PTHREAD_",
    "CHAR_",   "SCHAR_", "UCHAR_",        "SHRT_", "USHRT_",   "LONG_", "ULONG_", "LLONG_",
    "ULLONG_", "MB_",    "WCHAR_",        "WINT_", "PTRDIFF_", "SIZE_",
};

bool capital_or_digit(char c) { return is_upper(c) || is_digit(c); }
// Fits the format macros of <inttypes.h>, such as PRId32 and PRIX64, while a name like PRINTER
// stays free.
bool lower_or_x(char c) { return is_lower(c) || c == 'X'; }

}  // namespace

// The views point at string literals and stay valid. An empty one means that the character has no
// letters to offer, as for 9Bh to 9Eh in the table; 91h is entry 17 and gives "AE".
std::string_view ascii_letters_of(std::uint8_t c) {
  // The letters of 80h-A5h, as the PC character set orders them.
  static constexpr std::array<std::string_view, 0x26> ACCENTED{
      "C", "U", "E", "A", "A", "A", "A", "C", "E", "E", "E", "I", "I", "I", "A", "A", "E", "AE", "AE",
      "O", "O", "O", "U", "U", "Y", "O", "U", "",  "",  "",  "",  "F", "A", "I", "O", "U", "N",  "N",
  };
  if (c >= 0x80 && c < 0x80 + ACCENTED.size()) return ACCENTED[c - 0x80];
  if (c == 0xE1) return "SS";  // sharp s
  return {};
}

// "Dos & Don'ts" becomes DOS_DON_TS. A run of other characters gives one underscore, and gives
// none at the start or the end, so the part never holds a double underscore. It can be empty, and
// it can start with a digit.
std::string title_name_part(std::string_view title) {
  std::string name;
  bool gap = false;  // other characters since the last letter or digit
  auto add = [&](std::string_view letters) {
    // The underscore waits until a letter or digit follows, which is why a trailing gap leaves no
    // trace.
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += letters;
  };
  for (char ch : title) {
    auto c = static_cast<std::uint8_t>(ch);
    if (is_alnum(ch)) {
      char up = is_lower(ch) ? static_cast<char>(ch - 'a' + 'A') : ch;
      add(std::string_view(&up, 1));
    } else if (std::string_view letters = ascii_letters_of(c); !letters.empty()) {
      add(letters);
    } else {
      gap = true;
    }
  }
  return name;
}

bool is_identifier(std::string_view name) {
  if (name.empty() || is_digit(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return is_alnum(c) || c == '_'; });
}

bool is_reserved_name(std::string_view name) {
  // The language reserves a double underscore anywhere in C++ names; a leading one is refused here
  // whatever follows it.
  if (name.find("__") != std::string_view::npos || name.starts_with("_")) return true;
  for (const char* k : KEYWORDS)
    if (name == k) return true;
  for (const char* m : STANDARD_MACROS)
    if (name == m) return true;
  // These starts catch ordinary words too: without a prefix, "ERRORS" counts as reserved because
  // of the E names of <errno.h>.
  for (const char* start : RESERVED_STARTS)
    if (starts_with_then(name, start, capital_or_digit)) return true;
  if (starts_with_then(name, "PRI", lower_or_x) || starts_with_then(name, "SCN", lower_or_x)) return true;
  // <stdint.h> and <limits.h>: INT..._MAX, UINT..._C, ..._WIDTH; POSIX keeps
  // every name that ends in _MAX.
  if ((name.starts_with("INT") || name.starts_with("UINT")) &&
      (name.ends_with("_MAX") || name.ends_with("_MIN") || name.ends_with("_C") || name.ends_with("_WIDTH")))
    return true;
  return name.ends_with("_MAX") || name.ends_with("_MIN");
}

bool is_usable_prefix(std::string_view prefix) {
  if (prefix.empty()) return true;
  std::string probe(prefix);
  // The prefix is tried with a sample ending shaped like the fallback names below. "HELP_" passes
  // as HELP_PAGE_A, "2D" is no identifier, and "E" fails because EPAGE_A looks like an error code.
  probe += "PAGE_A";
  return is_identifier(probe) && !is_reserved_name(probe) && !prefix.ends_with("__");
}

// The names stand in the order of the titles, one for each, so an index is also the page number.
// The list of renamed pages holds those that got a number because an earlier page had the name.
PageNames page_macro_names(const std::vector<std::string>& titles, std::string_view prefix) {
  PageNames result;
  std::set<std::string> taken;
  for (std::size_t n = 0; n < titles.size(); ++n) {
    std::string part = title_name_part(titles[n]);
    if (part.empty()) part = "PAGE_" + std::to_string(n);
    // With an empty prefix, "2 ways" gives 2_WAYS, which cannot start a name, and so becomes
    // PAGE_2_WAYS; NULL becomes PAGE_NULL.
    std::string name = std::string(prefix) + part;
    // Also where the prefix ends in "_" and the part starts with one.
    if (!is_identifier(name) || is_reserved_name(name)) name = std::string(prefix) + "PAGE_" + part;
    // PAGE_ in front does not cure a reserved end: LINE_MAX turns into PAGE_LINE_MAX and then
    // PAGE_LINE_MAX_PAGE.
    if (is_reserved_name(name)) name += "_PAGE";  // a reserved end, such as _MAX
    if (taken.count(name) != 0) {
      std::string base = name;
      // Numbers start at 2, as the first page keeps the plain name. Each try is tested against the
      // names given out so far: the titles "Files", "FILES" and "Files 2" end in FILES, FILES_2
      // and FILES_2_2.
      for (unsigned k = 2;; ++k) {
        name = base + "_" + std::to_string(k);
        if (taken.count(name) == 0 && !is_reserved_name(name)) break;
      }
      result.renamed.push_back(n);
    }
    taken.insert(name);
    result.names.push_back(name);
  }
  return result;
}

}  // namespace tqtool
