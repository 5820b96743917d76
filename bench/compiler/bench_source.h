// The help source of the compiler benchmark, also compiled by the tests that
// hold the compiler's output to its saved form.
#pragma once

#include <string>

namespace bench {

// A page whose compiled text is about text_bytes long: a title line, then
// lines of prose with a link, emphasis or a space run every few lines, then
// a form feed.
inline std::string make_page(long number, long text_bytes) {
  static const char* const prose[] = {
      "The help window shows one page of the file at a time, and ",
      "the cursor keys move through its lines. Links lead to the ",
      "pages that they name; Alt+F1 returns to the page before.  ",
  };
  std::string page = "\\#Page " + std::to_string(number) + "\n";
  std::size_t start = page.size();
  long line = 0;
  while (static_cast<long>(page.size() - start) < text_bytes - 80) {
    if (line % 4 == 3)
      page +=
          "See \x92Page 1\x93 or the \x94Index\x95, and \x9D"
          "this\x9C:      note " +
          std::to_string(line) + "\n";
    else
      page += std::string(prose[line % 3]) + "\n";
    ++line;
  }
  page.append(static_cast<std::size_t>(text_bytes - 1 - static_cast<long>(page.size() - start)), 'x');
  return page + "\x0C";
}

inline constexpr long BENCH_PAGES = 1636;
inline constexpr long BENCH_TEXT_BYTES = 19900;

}  // namespace bench
