// tqtool decompile: tqc compiles the source it writes to the same help file,
// byte for byte; a file that no source gives is named by page and offset.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compiler/compile_driver.h"
#include "tests/support/compile_help_source.h"
#include "tests/tqtool/tool_test_support.h"

namespace {

using tqtool::ExitStatus;
using tqtool_test::run_tool;
using File = std::vector<std::uint8_t>;
using namespace std::string_literals;

std::string as_string(const File& f) { return std::string(f.begin(), f.end()); }

// tqc → decompile → tqc: the second help file must equal the first.
void expect_round_trip(const std::string& name, const std::string& source) {
  SCOPED_TRACE(name);
  File first = compile_help_source(source);
  ASSERT_FALSE(first.empty()) << "tqc does not compile the source";
  ScratchDir dir;
  write_file_bytes("first.hlp", as_string(first));
  auto run = run_tool({"decompile", "-o", "back.src", "first.hlp"});
  ASSERT_EQ(run.status, ExitStatus::success) << run.err;
  EXPECT_TRUE(run.out.empty());
  EXPECT_TRUE(run.err.empty()) << run.err;
  std::string back = read_file_text("back.src");
  File second = compile_help_source(back);
  ASSERT_EQ(second.size(), first.size());
  EXPECT_TRUE(second == first) << "the help files differ";
  // Standard output gets the same source; the help text is the same in a
  // file as on standard output too.
  EXPECT_EQ(run_tool({"decompile", "first.hlp"}).out, back);
  auto text = run_tool({"decompile", "--text", "-o", "back.tqt", "first.hlp"});
  ASSERT_EQ(text.status, ExitStatus::success) << text.err;
  std::string on_output = run_tool({"decompile", "--text", "first.hlp"}).out;
  EXPECT_FALSE(on_output.empty());
  EXPECT_EQ(read_file_text("back.tqt"), on_output);
}

std::string page(const std::string& title, const std::string& text) {
  return (title.empty() ? "" : "\\#" + title + "\n") + text + "\f";
}

TEST(Decompile, SourcesAtTheEdgesOfTheMarkupComeBack) {
  const std::string blanks = "a b  c   d" + std::string(255, ' ') + "e" + std::string(256, ' ') + "f" +
                             std::string(257, ' ') + "g" + std::string(258, ' ') + "h" +
                             std::string(600, ' ') + "i\n   \n  \n \n";
  const std::vector<std::pair<const char*, std::string>> sources = {
      {"a single form feed", "\f"},
      {"blanks of every kind", page("Blanks", blanks)},
      {"escaped blanks beside blanks", page("", "a  \xE1 \xE1  b \xE1 \xE1\xE1 \xE1   c\xE1 \xE1")},
      {"backslashes", page("", "\\\\ \\x \\# \\$ \\\nend\\")},
      {"escapes",
       page(
           "",
           "\xE1\x03\xE1\xE1\xB3\xE1\xE1\\\xE1\xE1\x92\xE1\xE1\xE1\xE1\xE1\x0A\xE1\xE1\x0C\xE1\xE1\x00\xE1"s)},
      {"styles and hyphen codes", page("",
                                       "\x94u\x95 \x9D"
                                       "b\x9C \x92s\x93 \x96\x9B \xA9\xAA\xAB\xAC\xAD\xAE\x8C x")},
      {"line ends of every kind", page("",
                                       "a\r\nb\rc\x0B"
                                       "d\n\n")},
      {"hidden stretches", page("",
                                "a\xC5\x01\x0C\x00\x0A\xC5"
                                "b\xF8xyz\xF8"s)},
      {"titles with escapes", page("T\xE1\x01\xE1\xE1\xE1\xE1\xE1\x00\xE1x\x92\\"s, "one") +
                                  page("A very long title that goes past thirty-one characters", "two") +
                                  page("\xE1\x1F\xE1", "three")},
      {"file titles", "\\$File title\n" + page("", "x") + "\\$A file title longer than twenty-four\n" +
                          page("", "y") +
                          "\\$Last \x80\xFF"
                          "one\n" +
                          page("", "z")},
      {"a short last page", page("One", "long enough") + "a\f"},
      {"an empty last page", page("One", "text") + "\xAC\xAC\xAC\xAC\f"},
      {"titles ended by CR LF", "\\#Index\r\nSee \x92Index\x93\r\n\f"},
  };
  for (const auto& [name, source] : sources) expect_round_trip(name, source);
}

TEST(Decompile, TheExampleTheTestSourcesAndTheCompilerSeedsComeBack) {
  std::vector<std::pair<std::string, std::string>> sources;
  sources.emplace_back("example", read_file_text(TQ_EXAMPLE_SOURCE));
  // The compiler's seeds: two layout bytes, then the source, repeated to a
  // length when the first byte's high bit is set, and also compiled behind
  // empty pages that make the compiler read it in loads.
  for (const auto& entry : std::filesystem::directory_iterator(TQ_COMPILER_SEEDS)) {
    std::string seed = read_file_text(entry.path().string());
    if (seed.size() < 3) continue;
    std::string x = seed.substr(2);
    if (static_cast<unsigned char>(seed[0]) & 0x80) {
      std::size_t target = 20100 + std::size_t{static_cast<unsigned char>(seed[0]) & 0x7Fu} * 353;
      std::string s = x;
      while (x.size() < target) x += s.substr(0, target - x.size());
    }
    if (x.size() > 65100) x.resize(65100);
    std::string prefix;
    for (std::size_t left = 65300 - x.size(); left > 0;) {
      std::size_t piece = std::min<std::size_t>(left, 20000);
      prefix += std::string(piece - 1, '\x01') + "\f";
      left -= piece;
    }
    sources.emplace_back(entry.path().filename().string(), x);
    sources.emplace_back(entry.path().filename().string() + " in loads", prefix + x);
  }
  // A source long enough that its decompiled form is read in loads too.
  std::string many;
  for (int i = 0; i < 14; ++i) many += page("Copy " + std::to_string(i), sources[0].second.substr(0, 5000));
  sources.emplace_back("many pages", many);
  int compiled = 0;
  for (const auto& [name, source] : sources) {
    // Seeds that tqc refuses (a zero byte, an unclosed stretch) have no help file.
    ScratchDir dir;
    write_file_bytes("probe.src", source);
    if (run_tqc({"probe.src"}).status != 0) continue;
    expect_round_trip(name, source);
    ++compiled;
  }
  // Most seeds compile, in whole and in loads; a vacuous pass would hide a fault.
  EXPECT_GE(compiled, 20);
}

TEST(Decompile, WhatEndsPlainTextComesBackAtEveryPlaceInAWord) {
  // Plain text is taken sixteen bytes at a time, with the bytes beside a
  // block read too, in the source and in the help text: each byte that ends
  // it or is taken within it, at each place of two blocks, after a word of
  // plain text.
  const std::vector<std::pair<const char*, std::string>> enders = {
      {"two blanks", "a  b"},
      {"a blank before a run", "a     b"},
      {"three blanks kept apart", "a  \xAC b"},
      {"four blanks kept apart", "a  \xAC  b"},
      {"a backslash", "a\\\\b"},
      {"a blank between words", "ab c"},
      {"a PC character",
       "a\xE1\x82\xE1"
       "b"},
      {"a glyph", "a\xE1\x01\xE1z"},
      {"a line end", "ab\ncd"},
      {"a line end after a blank", "ab \ncd"},
      {"a character of 7Fh",
       "a\x7F"
       "b"},
      {"a blank, then a run",
       "ab \xAC"
       "   c"},
      {"links and emphasis",
       "a\x92l\x93 \x94m\x95\x9D"
       "e\x9C"},
      {"marks of help text", "a[b]c{d}e*f[[g]]h{{i}}j**k"},
  };
  std::string source;  // a page for each
  for (const auto& [name, ender] : enders) {
    std::string text;
    for (int place = 0; place < 40; ++place) text += "plaintext" + std::string(place, 'x') + ender + " z\n";
    source += page(name, text);
  }
  source += page("Last", "end");
  expect_round_trip("enders", source);
  // The help text gives the same help file again.
  ScratchDir dir;
  File first = compile_help_source(source);
  write_file_bytes("first.hlp", as_string(first));
  ASSERT_EQ(run_tool({"decompile", "--text", "-o", "back.tqt", "first.hlp"}).status, ExitStatus::success);
  auto src = run_tool({"src", "back.tqt", "-o", "back.src"});
  ASSERT_EQ(src.status, ExitStatus::success) << src.err;
  EXPECT_TRUE(compile_help_source(read_file_text("back.src")) == first) << "the help files differ";
}

TEST(Decompile, SourcesAroundTheLengthReadInLoadsComeBack) {
  // The source is compiled as it is made, a page once the load that tqc
  // reads for it is made: sources that tqc reads whole, that it just reads
  // in loads, and longer ones whose pages end near a load's end, each with
  // its last page at the end's slack. Plain text gives a source of its own
  // length back.
  const std::size_t whole_up_to = tqc::CHUNKED_SOURCE_LENGTH;
  auto source_of = [](std::size_t length, std::size_t page_length) {
    std::string source;
    for (std::size_t n = 0; source.size() < length; ++n) {
      std::size_t left = length - source.size();
      std::size_t size = left <= page_length + 5 ? left : page_length;  // no page shorter than the slack
      std::string text;
      while (text.size() + 1 < size) text += text.size() % 60 == 59 ? '\n' : static_cast<char>('a' + n % 26);
      source += text + "\f";
    }
    return source;
  };
  for (std::size_t length : {whole_up_to - 2, whole_up_to - 1, whole_up_to, whole_up_to + 1, whole_up_to + 4,
                             whole_up_to * 2 + 7, whole_up_to * 3}) {
    for (std::size_t page_length : {std::size_t{19000}, std::size_t{16275}, std::size_t{41}}) {
      if (length / page_length > 1600) continue;
      std::string source = source_of(length, page_length);
      ASSERT_EQ(source.size(), length);
      expect_round_trip("length " + std::to_string(length) + ", pages of " + std::to_string(page_length),
                        source);
      ScratchDir dir;
      write_file_bytes("first.hlp", as_string(compile_help_source(source)));
      EXPECT_EQ(run_tool({"decompile", "first.hlp"}).out, source);
    }
  }
}

TEST(Decompile, AFileThatNoSourceGivesIsNamedByPageAndOffset) {
  // Page 1's text starts at 64 + 2 * 40 + 6 = 150: "ab", then its run.
  const File base = compile_help_source(page("One", "first") + page("Two", "ab   cd\xE1\x01\xE1 x"));
  ASSERT_FALSE(base.empty());
  struct Case {
    const char* name;
    std::size_t at;
    std::vector<std::uint8_t> bytes;  // put at `at`
    std::string said;
  };
  const std::vector<Case> cases = {
      {"a run of two blanks",
       152,
       {0x09, 0x02},
       "page 1, offset 152: no source gives this file: a run of 2 blanks"},
      {"a glyph of a letter",
       156,
       {0x0F, 'A', 0x0F},
       "page 1, offset 156: no source gives this file: glyph: "},
      {"a code never written",
       150,
       {0x01},
       "page 1, offset 150: no source gives this file: unwritten-code: "},
      {"a reserved style", 151, {0x16}, "page 1, offset 151: no source gives this file: unwritten-code: "},
      {"a version of its own", 43, {'2'}, "offset 42: no source gives this file: version: "},
      {"a file title of 80h", 0, {0x80}, "offset 0: no source gives this file: the file title holds 80h"},
      {"a file title with bytes after its end",
       3,
       {'x'},
       "offset 3: no source gives this file: the file title has"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File f = base;
    std::copy(c.bytes.begin(), c.bytes.end(), f.begin() + static_cast<std::ptrdiff_t>(c.at));
    ScratchDir dir;
    write_file_bytes("made.hlp", as_string(f));
    auto run = run_tool({"decompile", "-o", "out.src", "made.hlp"});
    EXPECT_EQ(run.status, ExitStatus::found_errors);
    EXPECT_NE(run.err.find("tqtool: made.hlp: " + c.said), std::string::npos) << run.err;
    EXPECT_FALSE(file_is_there("out.src")) << "nothing is written";
  }
  // A damaged file names its first problem.
  ScratchDir dir;
  File cut(base.begin(), base.end() - 3);
  write_file_bytes("cut.hlp", as_string(cut));
  auto run = run_tool({"decompile", "cut.hlp"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  EXPECT_NE(run.err.find("page 1, offset 140: no source gives this file: text-outside-file: "),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(run.out.empty());
}

}  // namespace
