// Reading a help file's header and index, and naming every way a file
// departs from what the compiler writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "format/help_file_reader.h"
#include "tests/support/compile_help_source.h"

namespace {

using File = std::vector<std::uint8_t>;

// Stores the low byte first, as the file's 16-bit fields are laid out: 1637 (0665h) becomes 65h,
// 06h. Both bytes must already lie inside f, since nothing here grows it.
void put16(File& f, std::size_t at, unsigned v) {
  f[at] = static_cast<std::uint8_t>(v);
  f[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(File& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Where index record n starts: record 1 is at 64 + 40 = 104. The tests add a field's place in the
// record to this: 31 is the title's last byte, 32 the length, 34 the lines, 36 the four-byte
// offset.
std::size_t entry_at(int n) { return HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * n; }

// Three pages: the second holds a run, a glyph and a link.
File sample() {
  // The page texts come to 6, 17 and 10 bytes. In the second, the four blanks shrink to a two-byte
  // run and the glyph takes three bytes. With the texts starting at 184, the pages lie at 184, 190
  // and 207 and the file ends at 217; the damage cases below rely on these sizes.
  return compile_help_source(
      "\\$Sample\n\\#One\nfirst\f\\#Two\nsee    \x92One\x93\n\xE1\x01\xE1 x\f\\#Three\nlast page\f");
}

// The set drops order, page numbers and repeats, so a fault found on several pages counts once.
// Page and offset are checked in a test of their own.
std::set<std::string> fault_names(const File& f) {
  std::set<std::string> names;
  for (const HelpFileProblem& p : find_help_file_problems(f))
    names.insert(std::string(help_file_fault_name(p.fault)));
  return names;
}

TEST(HelpFileReader, ReadsTheHeaderAndIndexAsWritten) {
  File f = sample();
  ASSERT_FALSE(f.empty());
  HelpFileLayout layout = read_help_layout(f);
  EXPECT_TRUE(help_magic_matches(layout.header));
  EXPECT_EQ(field_text(layout.header.file_title), "Sample");
  // An assertion that stops the test, because the lines below index up to record 2.
  ASSERT_EQ(layout.index.size(), 3u);
  EXPECT_EQ(layout.header.data_offset, 64 + 3 * 40);
  EXPECT_EQ(field_text(layout.index[1].title), "Two");
  EXPECT_EQ(layout.index[0].offset, layout.header.data_offset);
  EXPECT_EQ(layout.index[1].offset, layout.index[0].offset + layout.index[0].length);
  // One line end makes two lines: the page end closes the last line without a line end of its own.
  EXPECT_EQ(layout.index[1].lines, 2);
  std::span<const std::uint8_t> text = page_text_in_file(f, layout.index[2]);
  EXPECT_EQ(std::string(text.begin(), text.end()), "last page\f");
  // The untouched sample must give no problems, otherwise the fault sets expected of its damaged
  // copies would mean nothing.
  EXPECT_TRUE(find_help_file_problems(f).empty());
}

TEST(HelpFileReader, ShortFilesReadAsZero) {
  File f = sample();
  // 56 bytes keep the page count at 52-53 but stop just before max_page_length.
  File cut(f.begin(), f.begin() + 56);
  HelpHeader header = read_help_header(cut);
  EXPECT_TRUE(help_magic_matches(header));
  EXPECT_EQ(header.page_count, 3);
  EXPECT_EQ(header.max_page_length, 0) << "bytes 56-57 lie past the end";
  // Record 0 would start at byte 64, so none of it is left and every field checked reads as zero
  // or empty.
  PageEntry beyond = read_page_entry(cut, 0);
  EXPECT_EQ(beyond.length, 0);
  EXPECT_EQ(field_text(beyond.title), "");
  // Cuts at byte 138, between two fields of record 1: its length at 136-137 survives, while its
  // lines and offset are gone.
  File part(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(entry_at(1) + 34));
  EXPECT_EQ(read_page_entry(part, 1).length, 17) << "the record's first bytes are there";
  EXPECT_EQ(read_page_entry(part, 1).offset, 0u);
  // The intact layout puts page 0 at byte 184, past the 138 bytes of the cut file, so the text
  // comes back empty instead of reaching outside.
  EXPECT_TRUE(page_text_in_file(part, read_help_layout(f).index[0]).empty());
  // Without a zero byte among the first two, the text ends at the given size.
  EXPECT_EQ(field_text("abc", 2), "ab");
}

// Each case is held to its whole set of faults, so a check that raises one fault too many fails
// just like one that misses its fault.
TEST(HelpFileReader, EachDepartureIsNamed) {
  struct Case {
    const char* name;
    std::function<void(File&)> damage;
    std::set<std::string> faults;
    // With 1637 pages claimed, record 3 would start at 184, where the first page text begins, so
    // what else is reported depends on text bytes read as records.
    bool only_these = true;  // false: at least these (the index then runs into the page texts)
  };
  // One damage often breaks several rules. A data offset of 185 no longer agrees with the 64 + 3 *
  // 40 index, nor with page 0 at 184, and with 33 bytes of page text it would end the file at 218
  // instead of 217.
  const std::vector<Case> cases = {
      {"data_offset one off",
       [](File& f) { put16(f, 50, 64 + 3 * 40 + 1); },
       {"data-offset", "first-offset", "file-size"}},
      {"page 0 starts late",
       [](File& f) { put32(f, entry_at(0) + 36, 64 + 3 * 40 + 1); },
       {"first-offset", "offsets-chain", "page-end"}},
      {"a gap before page 2",
       [](File& f) {
         File::iterator at = f.begin() + static_cast<std::ptrdiff_t>(read_help_layout(f).index[2].offset);
         f.insert(at, 'x');
         // The index lies before the inserted byte, so the record still reads 207 here and becomes
         // 208, where the text now is. Page 2 therefore reads correctly, and only the chain (190 +
         // 17 = 207) and the file size are off.
         put32(f, entry_at(2) + 36, read_help_layout(f).index[2].offset + 1);
       },
       {"offsets-chain", "file-size"}},
      {"max_page_length too small", [](File& f) { put16(f, 56, 3); }, {"max-page-length"}},
      {"a byte too many at the end", [](File& f) { f.push_back(0); }, {"file-size"}},
      {"a byte too few", [](File& f) { f.pop_back(); }, {"file-size", "text-outside-file"}},
      {"magic in another case", [](File& f) { f[37] = 'h'; }, {"magic"}},
      {"ctrl-z", [](File& f) { f[25] = 0; }, {"ctrl-z"}},
      {"version", [](File& f) { f[43] = '2'; }, {"version"}},
      {"reserved bytes", [](File& f) { f[60] = 1; }, {"reserved"}},
      {"file title without its zero",
       [](File& f) { std::fill(f.begin(), f.begin() + 25, 'A'); },
       {"file-title"}},
      {"page title without its zero", [](File& f) { f[entry_at(1) + 31] = 'A'; }, {"page-title"}},
      {"lines", [](File& f) { put16(f, entry_at(1) + 34, 5); }, {"lines"}},
      {"a page end inside a page",
       [](File& f) { f[read_help_layout(f).index[0].offset + 1] = PT_PAGE_END; },
       {"page-end"}},
      {"no page end last", [](File& f) { f[read_help_layout(f).index[0].offset + 5] = 'x'; }, {"page-end"}},
      {"a code never written",
       [](File& f) { f[read_help_layout(f).index[0].offset] = 0x16; },
       {"unwritten-code"}},
      {"a glyph of a plain character",
       [](File& f) {
         auto text = page_text_in_file(f, read_help_layout(f).index[1]);
         // A plain byte search is enough because no operand before the glyph equals its code: the
         // run's count is 4. It stops at byte 11 of the page, so the operand changed below is file
         // byte 190 + 11 + 1 = 202.
         auto glyph = std::find(text.begin(), text.end(), PT_GLYPH);
         f[static_cast<std::size_t>(glyph - text.begin()) + read_help_layout(f).index[1].offset + 1] = 'A';
       },
       {"glyph"}},
      {"a page of length 0",
       [](File& f) { put16(f, entry_at(2) + 32, 0); },
       {"page-length", "page-end", "file-size"}},
      {"no pages", [](File& f) { put16(f, 52, 0); }, {"page-count", "data-offset", "file-size"}},
      {"too many pages",
       [](File& f) { put16(f, 52, 1637); },
       {"page-count", "data-offset", "short-index", "text-outside-file", "file-size"},
       false},
      {"the index cut short",
       [](File& f) { f.resize(entry_at(1) + 10); },
       {"short-index", "text-outside-file", "file-size", "max-page-length", "offsets-chain", "page-length"}},
      {"only the header's start",
       [](File& f) { f.resize(30); },
       {"short-header", "magic", "version", "data-offset", "page-count"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sample for each case, since the damage edits the file in place and may change its
    // size.
    File f = sample();
    ASSERT_FALSE(f.empty());
    c.damage(f);
    std::set<std::string> found = fault_names(f);
    if (c.only_these) {
      EXPECT_EQ(found, c.faults);
    } else {
      for (const std::string& name : c.faults) EXPECT_TRUE(found.count(name)) << name;
    }
  }
}

TEST(HelpFileReader, ProblemsNameTheirPageAndOffset) {
  File f = sample();
  std::size_t at = read_help_layout(f).index[1].offset;
  f[at] = 0x01;
  std::vector<HelpFileProblem> problems = find_help_file_problems(f);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].fault, HelpFileFault::unwritten_code);
  // Pages are numbered from 0, so this is the second page. The offset counts from the start of the
  // file (190), while the message gives the byte within the page (0).
  EXPECT_EQ(problems[0].page, 1);
  EXPECT_EQ(problems[0].offset, at);
  EXPECT_EQ(problems[0].text, "the code 01h at byte 0 is never written");
}

// Characters are passed over in blocks: a code is found at every place of
// a block, and no byte from 20h up (the high ones included) is taken for one.
TEST(HelpFileReader, FindsACodeAtEveryPlaceOfARunOfCharacters) {
  const File clean = compile_help_source("\\#One\n" + std::string(40, 'a') + "\x80\xFF a\f");
  ASSERT_TRUE(find_help_file_problems(clean).empty());
  const std::size_t at = read_help_layout(clean).index[0].offset;
  // 1Fh is the last value below the characters, which begin at 20h, so a limit that is one off
  // shows up here.
  for (std::uint8_t code : {std::uint8_t{0x01}, std::uint8_t{0x1F}}) {
    for (std::size_t place = 0; place < 40; ++place) {
      File f = clean;
      f[at + place] = code;
      std::vector<HelpFileProblem> problems = find_help_file_problems(f);
      // Overwriting a character keeps the page's length and line count, so the code itself must be
      // the only problem.
      ASSERT_EQ(problems.size(), 1u) << int(code) << " at " << place;
      EXPECT_EQ(problems[0].fault, HelpFileFault::unwritten_code);
      EXPECT_EQ(problems[0].offset, at + place);
    }
  }
}

// Line ends and the style codes that the compiler writes are passed over in
// the same blocks: the line ends are all counted wherever a block breaks off
// at a code, and a code is found at every place among them.
TEST(HelpFileReader, CountsLineEndsInBlocksThatBreakOffAtACode) {
  std::string lines;
  // Each round compiles to eight bytes: five characters, two style codes and a line end. Codes
  // thus break up the characters every few bytes.
  for (int n = 0; n < 8; ++n) lines += "x\x92One\x93y\n";
  const File clean = compile_help_source("\\#One\n" + lines + "end\f");
  ASSERT_TRUE(find_help_file_problems(clean).empty());
  const PageEntry entry = read_help_layout(clean).index[0];
  const std::size_t at = entry.offset;
  // Written as place + 1 so that nothing is subtracted from the length; the page end in the last
  // byte stays out of the loop.
  for (std::size_t place = 0; place + 1 < entry.length; ++place) {
    if (clean[at + place] < 0x20) continue;  // only characters give way to the code
    File f = clean;
    f[at + place] = 0x16;
    std::vector<HelpFileProblem> problems = find_help_file_problems(f);
    // Exactly one problem also proves the line count: a line end missed or counted twice around
    // the code would disagree with the record and add a lines fault. Overwriting a line end would
    // do the same, which is why those places are skipped.
    ASSERT_EQ(problems.size(), 1u) << "at " << place;
    EXPECT_EQ(problems[0].fault, HelpFileFault::unwritten_code);
    EXPECT_EQ(problems[0].offset, at + place);
  }
}

}  // namespace
