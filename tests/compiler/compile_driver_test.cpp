// The compile driver: reading modes, reloads, the end of the source, the
// page limit, problem lines and the assembled help file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/help_format.h"
#include "tests/support/compile_help_source.h"
#include "tests/support/help_file_invariants.h"

using namespace std::string_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string BANNER = "\n   TidalQuill Help Compiler v.1.0\n    Copyright (c) TidalQuill Software\n\n";
const std::string READING = "Reading and compiling from:  help.src . . .\n";

// These put the numbers together from single bytes, low byte first, so the byte order and
// alignment rules of the host do not matter.
unsigned u16(const Bytes& f, std::size_t at) { return f[at] | f[at + 1] << 8; }
unsigned u32(const Bytes& f, std::size_t at) {
  return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | f[at + 3] << 24;
}

struct Page {
  std::string title;
  unsigned lines;
  Bytes text;
};

// Takes the help file apart: the page count is at byte 52, and entries of 40 bytes start at 64. In
// an entry the title has 32 bytes, then come the text length at 32, the line count at 34 and the
// text's absolute offset at 36. Nothing is checked against the size of the file, so it has to be a
// complete help file.
std::vector<Page> pages_of(const Bytes& f) {
  std::vector<Page> pages;
  for (unsigned n = 0; n < u16(f, 52); ++n) {
    std::size_t at = 64 + 40 * n;
    Page p;
    p.title.assign(reinterpret_cast<const char*>(&f[at]), strnlen(reinterpret_cast<const char*>(&f[at]), 32));
    p.lines = u16(f, at + 34);
    std::size_t offset = u32(f, at + 36);
    p.text.assign(f.begin() + offset, f.begin() + offset + u16(f, at + 32));
    pages.push_back(p);
  }
  return pages;
}

// Runs tqc on the source in a fresh directory.
struct Outcome {
  TqcRun run;
  Bytes help_file;
};

// The help file is read into the outcome while the scratch directory still exists. Its invariants
// are checked only after a status of 0, because a failed compile leaves an empty file.
Outcome compile_run(const std::string& source) {
  ScratchDir dir;
  write_file_bytes("help.src", source);
  Outcome o;
  o.run = run_tqc({"help.src"});
  o.help_file = read_file_bytes("help.hlp");
  EXPECT_FALSE(file_is_there("TQC_.TMP"));
  EXPECT_EQ(read_file_text("help.src"), source) << "the source is never written";
  if (o.run.status == 0) {
    EXPECT_TRUE(help_file_invariants_hold(o.help_file));
  }
  return o;
}

// The size is 64 bytes of file header, one page entry of 40 and one byte of text. The text
// therefore starts at 104, 0x68, which appears both as data_offset and as the offset in the page's
// own entry.
TEST(CompileDriverTest, SingleFormFeedGivesThe105ByteFile) {
  Bytes expected(105, 0);
  expected[25] = 0x1A;
  std::memcpy(&expected[26], "TidalQuill Help", 15);
  std::memcpy(&expected[42], "V1.0.0", 6);
  expected[50] = 0x68;    // data_offset 104
  expected[52] = 1;       // page_count
  expected[56] = 1;       // max_page_length
  expected[64 + 32] = 1;  // length
  expected[64 + 34] = 1;  // lines
  expected[64 + 36] = 0x68;
  expected[104] = 0x0C;

  Outcome o = compile_run("\x0C");
  EXPECT_EQ(o.run.status, 0);
  EXPECT_EQ(o.run.out, BANNER + READING + "Bytes Read: 1   Page: 0\n" +
                           "Successful compile. Creating help file:  help.hlp . . .\n");
  EXPECT_EQ(o.help_file, expected);
  EXPECT_EQ(compile_run("").help_file, expected) << "an empty source is the one page of a single form feed";
}

TEST(CompileDriverTest, EndOfTheSource) {
  // A page that the source does not close gets a form feed of its own, as the expected texts show.
  // The literals are split after \x0C because letters such as b to f would otherwise be read as
  // more digits of the escape.
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> texts;
  } cases[] = {
      {"4 bytes after the last form feed are ignored",
       "a\x0C"
       "bcde",
       {"a\x0C"}},
      {"5 bytes after it are one more page",
       "a\x0C"
       "bcdef",
       {"a\x0C", "bcdef\x0C"}},
      {"no final form feed",
       "a\x0C"
       "second page\nends here",
       {"a\x0C", "second page\nends here\x0C"}},
      {"two form feeds in a row",
       "a\x0C\x0C"
       "more text\x0C",
       {"a\x0C", "\x0C", "more text\x0C"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Outcome o = compile_run(k.source);
    ASSERT_EQ(o.run.status, 0) << o.run.out;
    std::vector<Page> pages = pages_of(o.help_file);
    ASSERT_EQ(pages.size(), k.texts.size());
    for (std::size_t n = 0; n < pages.size(); ++n)
      EXPECT_EQ(pages[n].text, Bytes(k.texts[n].begin(), k.texts[n].end()));
  }
}

TEST(CompileDriverTest, ProblemLinesAndTheEmptyHelpFile) {
  std::string seven_pages;
  std::string progress;
  // Seven good pages of 5 bytes take the running total from 5 to 35 and put the fault in page 7.
  // The progress lines stop at page 6: in whole mode the faulty page gets its problem line
  // instead.
  for (int n = 0; n < 7; ++n) {
    seven_pages += "page\x0C";
    progress += "Bytes Read: " + std::to_string(5 * (n + 1)) + "   Page: " + std::to_string(n) + "\n";
  }
  std::string eleven_lines;
  for (int n = 0; n < 11; ++n) eleven_lines += "line\n";
  struct Case {
    const char* what;
    std::string source;
    std::string problem;
  } cases[] = {
      {"zero byte in line 12 of page 7", seven_pages + eleven_lines + "bad\0byte\x0C"s,
       "Problem: page 7   line 12 has unknown code.\n"},
      {"unclosed hidden stretch", seven_pages + "one\ntwo\n\xC5never closed\x0C" + std::string(50, 'x'),
       "Problem: page 7   line 3\n"},
      {"page too long", seven_pages + std::string(20000, 'x') + "\x0C", "Problem: page 7 is too long.\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScratchDir dir;
    write_file_bytes("help.hlp", "an older help file");
    write_file_bytes("help.src", k.source);
    TqcRun run = run_tqc({"help.src"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, BANNER + READING + progress + k.problem);
    EXPECT_EQ(read_file_text("help.hlp"), "") << "the help file is left empty";
    EXPECT_FALSE(file_is_there("TQC_.TMP"));
  }
}

// A page of exactly `size` source bytes, its form feed included, whose text
// stays far below the page limit: lines of text between hidden stretches,
// padded with bytes that are dropped.
std::string make_page(std::size_t size, int number) {
  // Too short for a title and padding, so it is plain text; a size of 1 gives the form feed alone.
  // The size must be at least 1, or the subtraction wraps around.
  if (size < 40) return std::string(size - 1, 'y') + "\x0C";
  std::string page = "\\#Page " + std::to_string(number) + "\n";
  // The stretch holds a form feed, a zero byte and a newline, which would end the page, stop the
  // compile or add a line if they were read as text.
  const std::string hidden = "\xC5" + "\x0C\0\n"s + std::string(36, 'h') + "\xC5";
  // One round adds fewer than 600 bytes, even with the 300 spaces of each seventh line, so the
  // page stays below its size and the padding count further down cannot wrap.
  for (int line = 0; page.size() + 600 < size; ++line) {
    page +=
        "Line " + std::to_string(line) + " of page " + std::to_string(number) + ",   see \x92Page 1\x93.\r\n";
    page += hidden + hidden;
    if (line % 7 == 0)
      page +=
          "\xE1\x01\xE1 \\\\ \x9D"
          "bold\x9C" +
          std::string(300, ' ') + "\n";
  }
  // The last byte is left for the form feed. A page of 100 bytes gets no lines of text: its title
  // line takes 9 bytes and the padding 90.
  page.append(size - 1 - page.size(), '\x80');
  return page + "\x0C";
}

// Checks the chunked compile of these pages against each page compiled
// alone, which is whole mode.
void expect_same_pages_as_whole_mode(const std::vector<std::string>& pages) {
  std::string source;
  for (const std::string& p : pages) source += p;
  // A shorter source would be compiled in whole mode, and the test would compare that mode with
  // itself.
  ASSERT_GE(source.size(), 65300u);
  Outcome o = compile_run(source);
  ASSERT_EQ(o.run.status, 0) << o.run.out;
  EXPECT_NE(o.run.out.find("   Page: 0\r"), std::string::npos) << "compiled in chunked mode";
  std::vector<Page> got = pages_of(o.help_file);
  ASSERT_EQ(got.size(), pages.size());
  for (std::size_t n = 0; n < pages.size(); ++n) {
    SCOPED_TRACE("page " + std::to_string(n));
    // Alone, the page is entry 0 of its own help file. Title, line count and text have to agree;
    // the offsets are not compared, since they depend on the pages before.
    Bytes alone = compile_help_source(pages[n]);
    ASSERT_FALSE(alone.empty());
    Page want = pages_of(alone)[0];
    EXPECT_EQ(got[n].title, want.title);
    EXPECT_EQ(got[n].lines, want.lines);
    EXPECT_EQ(got[n].text, want.text);
  }
}

TEST(CompileDriverTest, ChunkedModeGivesWhatWholeModeGives) {
  // Loads start at 0, then after every page that ends past byte 45000 of its
  // load. In the first load a page ends at 44999 (no new load), then one
  // past 45000; in the second one at 45000 exactly (no new load), then a
  // one-byte page at 45001; in the third a page runs past the load's end
  // with a hidden stretch across it and is compiled again from a new load;
  // the rest is compiled in whole mode.
  std::vector<std::string> pages;
  std::size_t at = 0;
  // Takes a position in the whole source, not a size, and makes the page fill the gap from the end
  // of the last one. The positions have to rise: after 20000, an end of 44999 gives a page of
  // 24999 bytes.
  auto end_page_at = [&](std::size_t end) {
    pages.push_back(make_page(end - at, static_cast<int>(pages.size())));
    at = end;
  };
  end_page_at(20000);
  end_page_at(44999);
  end_page_at(50000);
  // A new load starts where the page that passed the mark ended, so later positions are counted
  // from here.
  const std::size_t second = 50000;
  end_page_at(second + 30000);
  end_page_at(second + 45000);
  end_page_at(second + 45001);
  const std::size_t third = second + 45001;
  end_page_at(third + 44000);
  // The straddling page: its hidden stretch spans the end of the third load.
  std::string straddling = "\\#Across\nBefore the end of the load.\n";
  // The third load already holds 44000 bytes, so this pads the page to 21090 and the hidden
  // stretch takes bytes 65090 to 65131 of that load.
  straddling.append(third + 65090 - at - straddling.size(), '\x80');
  straddling += "\xC5" + std::string(40, 's') + "\xC5" + "After the end of the load.\n" +
                std::string(5000, '\x80') + "\x0C";
  pages.push_back(straddling);
  at += straddling.size();
  // Four pages of 15000 to 18000 bytes follow. The straddling page has 26160, so in the load that
  // starts with it they end at 41160 and then 57160, which calls for one more load. About 35000
  // bytes are left by then, few enough for whole mode.
  for (int n = 0; n < 4; ++n) end_page_at(at + 15000 + 1000 * n);
  pages.push_back("\\$Generated help\nlast page\x0C");
  expect_same_pages_as_whole_mode(pages);
}

TEST(CompileDriverTest, ModeChangesAtTheSourceLength65300) {
  for (std::size_t length : {65299u, 65300u}) {
    SCOPED_TRACE(length);
    std::string source = make_page(30000, 0) + make_page(length - 30000, 1);
    Outcome o = compile_run(source);
    ASSERT_EQ(o.run.status, 0);
    // A progress line ends in a carriage return in chunked mode and in a newline in whole mode,
    // which is how the output tells them apart.
    bool chunked = o.run.out.find('\r') != std::string::npos;
    EXPECT_EQ(chunked, length >= 65300);
    EXPECT_EQ(pages_of(o.help_file).size(), 2u);
  }
}

TEST(CompileDriverTest, PageSourceLongerThanALoadIsTooLongInChunkedMode) {
  // Most of these 66000 bytes are hidden or dropped, so the page text is far below its limit; it
  // is the source of the page that does not fit in a load. In the second case the page starts at
  // byte 100, and a load that begins with it is still too short.
  const std::string long_page = make_page(66000, 1);
  struct Case {
    std::string source;
    std::string problem;
  } cases[] = {
      {long_page + make_page(10000, 2), "Problem: page 0 is too long.\n"},
      {make_page(100, 0) + long_page + make_page(10000, 2), "Problem: page 1 is too long.\n"},
  };
  for (const Case& k : cases) {
    Outcome o = compile_run(k.source);
    EXPECT_EQ(o.run.status, 1);
    EXPECT_EQ(o.run.out.substr(o.run.out.size() - k.problem.size()), k.problem);
    EXPECT_TRUE(o.help_file.empty());
  }
}

TEST(CompileDriverTest, ZeroByteInChunkedModeComesAfterTheProgressLine) {
  // The middle page has 6 bytes, and the large pages around it bring the source to 80006, past the
  // 65300 where chunked mode begins. Unlike whole mode, this mode has already reported page 1 when
  // its problem line comes.
  std::string source = make_page(40000, 0) + "one\n\0\x0C"s + make_page(40000, 2);
  Outcome o = compile_run(source);
  EXPECT_EQ(o.run.status, 1);
  std::string tail = "   Page: 1\rProblem: page 1   line 2 has unknown code.\n";
  EXPECT_EQ(o.run.out.substr(o.run.out.size() - tail.size()), tail);
}

TEST(CompileDriverTest, PageLimit) {
  // Pages of five bytes: fewer than five bytes after a page end the source.
  auto pages = [](int count) {
    std::string source;
    for (int n = 0; n < count; ++n) source += "page\x0C";
    return source;
  };
  Outcome full = compile_run(pages(MAX_HELP_PAGES));
  ASSERT_EQ(full.run.status, 0);
  // 1636 entries of 40 bytes after the 64-byte header end at 65504, which still fits the 16-bit
  // data_offset. One more entry would make it 65544, above 65535.
  EXPECT_EQ(u16(full.help_file, 52), 1636u);
  EXPECT_EQ(u16(full.help_file, 50), 65504u);
  EXPECT_EQ(u32(full.help_file, 64 + 36), 65504u) << "the first page text starts at data_offset";

  Outcome over = compile_run(pages(MAX_HELP_PAGES + 1));
  EXPECT_EQ(over.run.status, 1);
  // The total stands at 1636 pages of 5 bytes, 8180, when the extra page is refused.
  std::string tail = "Bytes Read: 8180   Page: 1635\nProblem: page 1636 is one too many (1636 at most).\n";
  EXPECT_EQ(over.run.out.substr(over.run.out.size() - tail.size()), tail);
  EXPECT_TRUE(over.help_file.empty());
}

// Three entries put the first text at 64 + 3 * 40 = 184. The texts have 3, 20000 and 2 bytes with
// their form feeds, and each offset is the one before plus that page's length. The lines with the
// file title and page titles add nothing to them. The middle page is exactly at the length limit
// and is accepted.
TEST(CompileDriverTest, AssemblyChainsOffsetsAndTakesTheLargestLength) {
  Outcome o = compile_run("\\$Manual\n\\#One\nab\x0C" + std::string(19999, 'x') + "\x0C\\#Three\nc\x0C");
  ASSERT_EQ(o.run.status, 0);
  const Bytes& f = o.help_file;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[0])), "Manual");
  EXPECT_EQ(u16(f, 56), 20000u) << "max_page_length";
  EXPECT_EQ(u32(f, 64 + 36), 184u);
  EXPECT_EQ(u32(f, 104 + 36), 184u + 3);
  EXPECT_EQ(u32(f, 144 + 36), 184u + 3 + 20000);
  EXPECT_EQ(f.size(), 184u + 3 + 20000 + 2);
}

}  // namespace
