// The check agrees with the programs it speaks for: its reading of every
// page is the compiler's own, it reports a problem that stops tqc exactly
// when tqc stops, with tqc's own problem line, and it says that a link
// leads to no page exactly when the viewer finds none for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "compiler/page_compiler.h"
#include "tests/support/compile_help_source.h"
#include "tests/tqtool/page_scan_beside_compiler.h"
#include "tests/viewer/viewer_fixture.h"
#include "tqtool/check.h"
#include "tqtool/check_reading.h"
#include "viewer/help_file.h"
#include "viewer/help_window.h"
#include "viewer/link_lookup.h"

using namespace platform;
using namespace screen;

namespace {

using tqtool::CheckKind;

// The span only borrows the string's bytes, so the string has to live as long as the span is in
// use. The length comes from size(), which keeps zero bytes and all that follows them.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// The kinds at which tqc gives up. An error need not be one of them: link_no_page has the severity
// error, yet tqc compiles a source with nothing worse in it. Two tests below use this to pass over
// sources that give no header or help file to compare with.
bool stops_tqc(CheckKind kind) {
  return kind == CheckKind::zero_byte || kind == CheckKind::hidden_stretch_unclosed ||
         kind == CheckKind::page_too_long || kind == CheckKind::too_many_pages;
}

// Help sources with something of every kind in them: the example, the
// compiler's fuzz seeds, a few made here, and the example changed at random
// places to bytes that mean something to the compiler.
std::vector<std::pair<std::string, std::string>> sources() {
  std::vector<std::pair<std::string, std::string>> all;
  auto text_of = [](const std::string& path) {
    std::vector<std::uint8_t> b = read_file_bytes(path);
    return std::string(b.begin(), b.end());
  };
  std::string example = text_of(TQ_EXAMPLE_SOURCE);
  all.emplace_back("example", example);
  for (const auto& entry : std::filesystem::directory_iterator(TQ_COMPILER_SEEDS))
    all.emplace_back(entry.path().filename().string(), text_of(entry.path().string()));
  // The form feed stands on the title line, before its line feed, so it does not end the page. The
  // literal is broken after \x0c because b is a hex digit and would be read as part of the escape.
  all.emplace_back("title swallows a form feed",
                   "\\#A\x0c"
                   "b\n\x0c\\#B\nx \x94"
                   "A\x95\n\x0c");
  all.emplace_back("title of 31 and more", "\\#" + std::string(40, 'T') + " x\n\x0c\\#B\nx\x94" +
                                               std::string(32, 'T') + "\x95\n\x0c");
  // The 50 letters, with ten cells or more before them, push a link past column 59. The last piece
  // is given its length, 12 + 6 + 7 = 25 bytes, because without it the string would end at the
  // first zero byte.
  all.emplace_back(
      "links of every shape",
      "\\#Index\n\x94Index\x95\x92index\x93 \x94   Index\x95 \x94\x95 \x92In\ndex\x93 \x94\xE1\x03\xE1\x95\n"
      "\x94 Index\x95\x94Ind\x92"
      "ex\x93" +
          std::string(50, 'w') +
          "\x94Index\x95\n\x0c"
          "\\#\xE1\x03\xE1\nx\n\x0c" +
          // The glyph of 00h ends a link text for the viewer's comparison.
          std::string("\\#In\nx\x94In\xE1\x00\xE1"
                      "dex\x95 \x92"
                      "A\xE1\x00\xE1\x93\n\x0c",
                      25));
  // "Main Index" and "main index" come to one macro name, and so do the titles of 40 and 31
  // letters, since a title is cut at 31.
  all.emplace_back(
      "titles for macro names",
      "\\#what's new\nx\n\x0c\\#Main Index\nx\n\x0c\\#main index\nx\n\x0c\\#2nd page\nx\n\x0c"
      "\\#_under_score9\nx\n\x0c\\#Caf\xE1\x82\xE1\nx\n\x0c\\#a-b.c\nx\n\x0c\\#\nx\n\x0cno title\n\x0c"
      "\\#A\x92"
      "B\nx\n\x0c\\#" +
          std::string(40, 'q') + "\nx\n\x0c\\#" + std::string(31, 'q') + "\nx\n\x0c");
  // The seed is fixed and the numbers are taken with % instead of a library distribution, so every
  // standard library makes the same mutants and a failing one can be made again from its number.
  std::mt19937 random(20240611);
  const std::uint8_t meaningful[] = {0x00, 0x0C, 0x0A, 0x0D, 0x09, 0x20, 0x5C, 0x23, 0x24, 0x92, 0x93,
                                     0x94, 0x95, 0x9C, 0x9D, 0xC5, 0xE1, 0xAC, 0x8C, 0xAB, 0xC3, 0xA9};
  for (int n = 0; n < 150; ++n) {
    std::string mutant = example;
    int changes = 1 + static_cast<int>(random() % 6);
    for (int k = 0; k < changes; ++k) {
      // The place is drawn from the present size, which grows with each insertion, so it always
      // lies inside the mutant. The example must not be empty, or this would divide by zero.
      std::size_t at = random() % mutant.size();
      char b = static_cast<char>(meaningful[random() % sizeof meaningful]);
      if (random() % 2)
        mutant[at] = b;
      else
        mutant.insert(mutant.begin() + static_cast<std::ptrdiff_t>(at), b);
    }
    all.emplace_back("example changed " + std::to_string(n), mutant);
  }
  return all;
}

// The compiler's own page compiler, run on the source as tqc runs it on a
// source read whole, beside the check's scan of the same pages.
TEST(CheckAgreement, TheScanReadsEveryPageAsThePageCompilerDoes) {
  for (const auto& [name, source] : sources()) {
    // From this size on tqc reads in loads, which the page compiler run here does not imitate;
    // long_sources() covers those.
    if (source.size() >= tqc::SOURCE_BUFFER_SIZE) continue;
    SCOPED_TRACE(name);
    tqtool_test::scan_beside_page_compiler(bytes_of(source), [](const tqtool_test::PageReadTwice& page) {
      SCOPED_TRACE(page.page_no);
      const tqtool::ScannedPage& scanned = page.scanned;
      ASSERT_EQ(scanned.result, page.result);
      ASSERT_EQ(scanned.stop_entry.length, page.entry.length);
      ASSERT_EQ(scanned.stop_entry.lines, page.entry.lines);
      // The whole title array is compared, so the bytes after the terminator have to agree too.
      ASSERT_EQ(std::memcmp(scanned.stop_entry.title, page.entry.title, sizeof page.entry.title), 0);
      ASSERT_EQ(scanned.stop_text, std::vector<std::uint8_t>(page.text.begin(), page.text.end()));
      ASSERT_EQ(scanned.stop_end, page.read_index);
      // Each byte of text has the source offset it came from; the link test below relies on this
      // when it looks up origin[i].
      ASSERT_EQ(scanned.text.size(), scanned.origin.size());
      // After a stop only the stop_ values can be compared, as the scan may read on where the
      // compiler gave up. On a complete page both texts must be the same.
      if (page.result != tqc::PAGE_COMPLETE) return;
      ASSERT_TRUE(page.same_file_title);
      ASSERT_EQ(scanned.text, scanned.stop_text);
    });
  }
}

// Sources past the size that tqc reads in loads.
std::vector<std::pair<std::string, std::string>> long_sources() {
  std::string example;
  for (std::uint8_t b : read_file_bytes(TQ_EXAMPLE_SOURCE)) example += static_cast<char>(b);
  std::string repeated_example;
  while (repeated_example.size() < 200000) repeated_example += example;
  // A load is 65100 bytes, form feed included: 65099 + 1 just fills one, 65100 + 1 is a byte too
  // many. The same two lengths are tried for what is left after a first page of 301 bytes.
  return {
      {"page longer than a load", "\\#A\n" + std::string(65400, '\xAC') + "\x0c\\#B\nx\n\x0c"},
      {"page as long as a load", std::string(65100 - 1, '\xAC') + "\x0c" + std::string(300, 'y') + "\x0c"},
      {"page one byte longer than a load",
       std::string(65101 - 1, '\xAC') + "\x0c" + std::string(300, 'y') + "\x0c"},
      {"rest of the source one byte longer than a load",
       std::string(300, 'y') + "\x0c" + std::string(65100, '\xAC') + "\x0c"},
      {"rest of the source as long as a load",
       std::string(300, 'y') + "\x0c" + std::string(65099, '\xAC') + "\x0c"},
      {"rest of the source a load without a last form feed",
       std::string(300, 'y') + "\x0c" + std::string(65100, '\xAC')},
      {"the example many times", repeated_example},
      {"page text too long", std::string(20000, 'x') + "\n\x0c"},
      {"page text just short enough", std::string(19999, 'x') + "\x0c"},
      {"1636 pages", std::string(1636, '\x0c') + "\r\n"},
      {"1637 pages", std::string(1636, '\x0c') + "abcde\x0c"},
  };
}

// tqc's problem line, or "" after a successful compile.
std::string tqc_problem(const std::string& source, bool& compiled) {
  ScratchDir dir;
  write_file_bytes("help.src", source);
  TqcRun run = run_tqc({"help.src"});
  // The exit status is handed back apart from the problem line, so a test can tell a failed
  // compile that printed no problem from a good one.
  compiled = run.status == 0;
  auto at = run.out.find("Problem: ");
  if (at == std::string::npos) return "";
  // Without a line end, find gives npos and substr takes all that is left.
  return run.out.substr(at, run.out.find('\n', at) - at);
}

TEST(CheckAgreement, ThereIsATqcErrorExactlyWhenTqcStopsAndItIsTqcsOwnProblem) {
  auto all = sources();
  auto more = long_sources();
  all.insert(all.end(), more.begin(), more.end());
  int failing = 0;
  for (const auto& [name, source] : all) {
    SCOPED_TRACE(name);
    bool compiled = false;
    std::string problem = tqc_problem(source, compiled);
    auto found = tqtool::check_source(bytes_of(source));
    // tqc stops at its first problem while the check reads on and may report more, so only the
    // first stopping diagnostic can be held against tqc's line.
    auto first = std::find_if(found.begin(), found.end(), [](const auto& d) { return stops_tqc(d.kind); });
    if (first == found.end()) {
      EXPECT_TRUE(compiled) << problem;
      continue;
    }
    ++failing;
    EXPECT_FALSE(compiled);
    EXPECT_EQ(first->severity, tqtool::Severity::error);
    EXPECT_NE(first->text.find("(tqc: \"" + problem + "\")"), std::string::npos)
        << "tqc: " << problem << "\ncheck: " << first->text;
  }
  // Without this the test would still pass if the sources no longer held anything that stops tqc.
  EXPECT_GT(failing, 10) << "the sources should hold problems of every kind";
}

// The macro names of the header that tqc -h writes, read back from it.
std::vector<std::string> header_macro_names(const std::string& source) {
  ScratchDir dir;
  write_file_bytes("help.src", source);
  if (run_tqc({"-h", "help.src"}).status != 0) return {};
  std::string header = read_file_text("help.h");
  std::vector<std::string> names;
  const std::string define = "#define  ";
  for (std::size_t at = header.find(define); at != std::string::npos; at = header.find(define, at)) {
    at += define.size();
    // The name is filled with blanks to 20 characters, then two blanks and the number.
    std::size_t end = header.find("\r\n", at);
    std::string line = header.substr(at, end - at);
    std::size_t number = line.find_last_of(' ');
    // The last blank is the second of the two before the number, so one less than its index is the
    // length of the filled name. For KEYS and page 1 the blank is at 21 and the first 20
    // characters are kept, then stripped of their filling. An empty name becomes "".
    std::string name = line.substr(0, number - 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    names.push_back(name);
  }
  return names;
}

// Plain ASCII ranges are used, so the locale has no say and a byte of 80h or more is refused.
bool is_c_identifier(const std::string& name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

// With -h, the check's warnings are what the header tqc writes shows: each
// name that is no C identifier, each that repeats an earlier one, each empty.
TEST(CheckAgreement, MacroNamesAreThoseOfTheHeaderTqcWrites) {
  int warned = 0;
  for (const auto& [name, source] : sources()) {
    SCOPED_TRACE(name);
    tqtool::CheckOptions options;
    options.header_wanted = true;
    auto found = tqtool::check_source(bytes_of(source), options);
    if (std::any_of(found.begin(), found.end(), [](const auto& d) { return stops_tqc(d.kind); })) continue;
    std::vector<std::string> names = header_macro_names(source);
    ASSERT_FALSE(names.empty());
    std::set<std::string> seen;
    // The place of a name in the header is taken as its page number, which is how it is matched
    // with d.page.
    for (std::size_t page = 0; page < names.size(); ++page) {
      SCOPED_TRACE(page);
      auto said = [&](CheckKind kind) {
        return std::any_of(found.begin(), found.end(),
                           [&](const auto& d) { return d.kind == kind && d.page == static_cast<int>(page); });
      };
      const std::string& macro = names[page];
      EXPECT_EQ(said(CheckKind::macro_empty), macro.empty());
      EXPECT_EQ(said(CheckKind::macro_not_identifier), !macro.empty() && !is_c_identifier(macro)) << macro;
      // The name goes into seen only after this test, so the first page with a name is not
      // expected to be warned about, only the later ones.
      EXPECT_EQ(said(CheckKind::macro_duplicate), !macro.empty() && seen.count(macro) > 0) << macro;
      seen.insert(macro);
      warned += said(CheckKind::macro_empty) + said(CheckKind::macro_not_identifier) +
                said(CheckKind::macro_duplicate);
    }
  }
  EXPECT_GT(warned, 10);
}

class LinkAgreement : public ViewerTest {};

// Every link of every page: the viewer's own look-up on each of its cells
// against the check's verdict.
TEST_F(LinkAgreement, NoPageExactlyWhenTheViewerFindsNone) {
  int links = 0;
  int dead = 0;
  for (const auto& [name, source] : sources()) {
    SCOPED_TRACE(name);
    auto found = tqtool::check_source(bytes_of(source));
    if (std::any_of(found.begin(), found.end(), [](const auto& d) { return stops_tqc(d.kind); })) continue;
    // Dead links are known by the source offset of their opening code, which scanned.origin gives
    // back for each byte of page text.
    std::set<std::size_t> no_page;
    for (const auto& d : found)
      if (d.kind == CheckKind::link_no_page) no_page.insert(d.offset);
    ASSERT_EQ(load(write_file(compile(source))), tqview::LOAD_OK);
    // The file title and the start are kept outside the page loop because read_page carries both
    // from one page to the next.
    char file_title[25] = {};
    std::size_t start = 0;
    for (std::uint16_t page_no = 0; page_no < win().file.help_header.page_count; ++page_no) {
      tqtool::ScannedPage scanned = tqtool::read_page(bytes_of(source), start, file_title);
      start = scanned.end;
      // The window must show the page just scanned, or the look-ups below would search the wrong
      // text.
      win().current_page = page_no;
      win().load_page();
      const auto& text = scanned.text;
      int line = 0;
      int cell = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint8_t b = text[i];
        if (b == PT_LINK1_ON || b == PT_LINK2_ON) {
          // The cells of this link: up to the next style code on its line.
          int first = cell + 1;
          // Cells count from 1, and cell is the number already passed on the line. After 4 cells,
          // "Index" has first 5 and last 9; an empty link leaves last below first.
          int last = cell;
          for (std::size_t p = i + 1; p < text.size();) {
            std::uint8_t c = text[p];
            if (c >= 0x20) {
              ++last, ++p;
            } else if (c == PT_GLYPH) {
              ++last, p += 3;
            } else if (c == PT_SPACE_RUN) {
              last += text[p + 1], p += 2;
            } else {
              break;
            }
          }
          if (last < first) continue;  // no text: nothing to click
          ++links;
          bool leads = false;
          // Cells past 59 are not tried, so a link that begins beyond them leads nowhere, as the
          // check also says.
          for (int c = first; c <= std::min(last, 59) && !leads; ++c) {
            if (!win().find_link_at(static_cast<std::int16_t>(line), static_cast<std::int16_t>(c))) continue;
            // A successful find_link_at leaves the link's text in link_text. strcmp ends at a zero
            // byte, which is why the glyph of 00h cuts a link short here.
            for (std::uint16_t n = 0; n < win().file.help_header.page_count; ++n)
              if (std::strcmp(win().file.page_index[n].title,
                              reinterpret_cast<const char*>(win().link_text)) == 0)
                leads = true;
          }
          bool said_dead = no_page.count(scanned.origin[i]) > 0;
          dead += said_dead;
          // Exactly one of the two must hold: the viewer finds a page, or the check calls the link
          // dead.
          EXPECT_NE(leads, said_dead) << "page " << page_no << " line " << line << " cell " << first;
        }
        // The steps must match those of the loop above, or line and cell drift from the viewer's.
        // A glyph is three bytes in one cell, a space run two bytes for as many cells as its
        // second byte says.
        if (b >= 0x20) {
          ++cell;
        } else if (b == PT_GLYPH) {
          ++cell, i += 2;
        } else if (b == PT_SPACE_RUN) {
          cell += text[i + 1], ++i;
        } else if (b == PT_LINE_END) {
          ++line, cell = 0;
        }
      }
    }
    // The same window loads the next source, so this file is closed first.
    win().file.close_help_file();
  }
  EXPECT_GT(links, 100);
  EXPECT_GT(dead, 5);
}

}  // namespace
