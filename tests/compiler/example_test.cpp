// The bundled example help source, which documents the viewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "format/help_format.h"
#include "tests/support/compile_help_source.h"
#include "tests/support/help_file_invariants.h"

namespace {

const std::string EXAMPLE = std::string(TQ_EXAMPLES_DIR) + "/tqview.src";

// What the viewer would show of one page, gathered for the checks: link texts, the column count of
// each ended line, and the set of control codes met.
struct PageInfo {
  std::string title;
  std::vector<std::string> links;
  std::vector<unsigned> widths;
  std::set<std::uint8_t> codes;
};

// Steps through every page text as the viewer does.
std::vector<PageInfo> read_pages(const std::vector<std::uint8_t>& f) {
  // Nothing here checks counts or offsets against the size of f, so the caller asserts the file
  // invariants first.
  std::vector<PageInfo> pages;
  unsigned count = f[52] | f[53] << 8;
  for (unsigned n = 0; n < count; ++n) {
    // Page entries are 40 bytes each, from byte 64 on: entry 2 starts at 64 + 80 = 144.
    const std::uint8_t* e = &f[64 + 40 * n];
    PageInfo p;
    // A title that fills all 32 bytes has no terminating zero, hence the bounded length.
    p.title = std::string(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), 32));
    unsigned length = e[32] | e[33] << 8;
    // Numbers are stored low byte first: 0x34, 0x12, 0x01 give offset 0x11234.
    std::size_t offset = e[36] | e[37] << 8 | e[38] << 16;
    const std::uint8_t* t = &f[offset];
    unsigned width = 0;
    // Points at the text of the open link, or is null outside one. It points into p.links, so it
    // is set anew whenever that vector grows.
    std::string* link = nullptr;
    for (unsigned i = 0; i < length; ++i) {
      std::uint8_t b = t[i];
      if (b < 0x20) p.codes.insert(b);
      if (b >= 0x20) {
        ++width;
        if (link) *link += static_cast<char>(b);
      } else if (b == PT_SPACE_RUN) {
        // The byte after the code is the number of columns. Stepping over it keeps it from being
        // taken for a character or a code.
        width += t[++i];
        if (link) *link += "\x09";
      } else if (b == PT_GLYPH) {
        if (link) *link += static_cast<char>(t[i + 1]);
        i += 2;
        ++width;
      } else if (b >= PT_STYLE_FIRST) {
        // A style code of any kind ends the open link; only the two link codes start another.
        link = nullptr;
        if (b == PT_LINK1_ON || b == PT_LINK2_ON) link = &p.links.emplace_back();
      } else if (b == PT_LINE_END || b == PT_PAGE_END) {
        // A line end inside a link stays in its text, so a link broken over two lines matches no
        // title made of plain characters.
        if (link) *link += static_cast<char>(b);
        p.widths.push_back(width);
        width = 0;
      }
    }
    pages.push_back(p);
  }
  return pages;
}

TEST(ExampleTest, CompilesToAWellLinkedHelpFile) {
  std::string source = read_file_text(EXAMPLE);
  ASSERT_FALSE(source.empty()) << EXAMPLE;
  EXPECT_NE(source.find("\xE1"), std::string::npos) << "the source uses the literal escape";

  ScratchDir dir;
  write_file_bytes("tqview.src", source);
  TqcRun run = run_tqc({"-h", "tqview.src"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("Problem"), std::string::npos);
  std::vector<std::uint8_t> f = read_file_bytes("tqview.hlp");
  ASSERT_TRUE(help_file_invariants_hold(f));
  EXPECT_NE(f[0], 0) << "a file title";

  std::vector<PageInfo> pages = read_pages(f);
  // Also guards pages[0] below.
  ASSERT_GE(pages.size(), 6u);
  std::size_t longest = 0;
  for (const PageInfo& p : pages) longest = std::max(longest, p.widths.size());
  EXPECT_GE(longest, 40u) << "a page long enough to try the scroll keys on";
  std::set<std::string> titles;
  std::set<std::uint8_t> codes;
  for (const PageInfo& p : pages) {
    SCOPED_TRACE(p.title);
    EXPECT_FALSE(p.title.empty()) << "every page has a title";
    EXPECT_TRUE(titles.insert(p.title).second) << "titles are unique";
    for (unsigned w : p.widths) EXPECT_LE(w, 59u) << "a line fits the viewer's text area";
    codes.insert(p.codes.begin(), p.codes.end());
  }
  for (std::uint8_t code : {PT_LINK1_ON, PT_LINK2_ON, PT_EMPH_ON, PT_SPACE_RUN, PT_GLYPH})
    EXPECT_TRUE(codes.count(code)) << "the example uses code " << int{code};
  // A second pass, because a link may lead to a later page, whose title is known only once all are
  // collected.
  for (const PageInfo& p : pages)
    for (const std::string& link : p.links)
      EXPECT_TRUE(titles.count(link)) << p.title << " links to \"" << link << "\"";
  std::set<std::string> from_contents(pages[0].links.begin(), pages[0].links.end());
  for (std::size_t n = 1; n < pages.size(); ++n)
    EXPECT_TRUE(from_contents.count(pages[n].title)) << "page 0 links to " << pages[n].title;
}

TEST(ExampleTest, HeaderCompilesInACProgram) {
  ScratchDir dir;
  write_file_bytes("tqview.src", read_file_text(EXAMPLE));
  ASSERT_EQ(run_tqc({"-h", "tqview.src"}).status, 0);
  std::string header = read_file_text("tqview.h");
  // Matches only names of capitals and underscores on lines ending in CR LF; the count below
  // catches a header whose lines look different.
  std::regex define("#define  ([A-Z_]+) +([0-9]+)\r\n");
  std::string program = "#include \"tqview.h\"\n";
  int count = 0;
  for (auto it = std::sregex_iterator(header.begin(), header.end(), define); it != std::sregex_iterator();
       ++it) {
    // A line defining CONTENTS as 0 becomes an assertion that (CONTENTS) == 0, which the C
    // compiler evaluates, so each name must expand to an integer constant.
    program += "_Static_assert((" + (*it)[1].str() + ") == " + (*it)[2].str() + ", \"page number\");\n";
    ++count;
  }
  EXPECT_GE(count, 6);
  // Fails to compile unless the header defines CONTENTS.
  program += "int main(void) { return CONTENTS; }\n";
  write_file_bytes("host.c", program);
  // Syntax checking alone evaluates the assertions, with no object file or linking. Any warning
  // fails it too.
  int status = std::system("cc -std=c11 -Wall -Wextra -Werror -fsyntax-only host.c > cc.out 2>&1");
  EXPECT_EQ(status, 0) << read_file_text("cc.out") << program;
}

}  // namespace
