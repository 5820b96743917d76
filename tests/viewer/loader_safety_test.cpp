// The viewer never reads or writes outside its buffers, whatever the file
// holds: truncated help files and files whose header and index point past
// their end are opened, every page is shown and every cell looked up.
#include <gtest/gtest.h>

#include <cstring>

#include "screen/input.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/help_file.h"
#include "viewer/help_window.h"
#include "viewer/link_lookup.h"
#include "viewer/page_display.h"

using namespace platform;
using namespace screen;

namespace {

// These tests run the viewer over damaged help files and check that loading gives the expected
// result and that nothing goes wrong while the pages are in use. A test builds a good file in
// memory, cuts it short or overwrites some bytes, and hands it to exercise, which loads it and
// walks its pages through drawing, lookups and keys. The last two tests look closer, at the bytes
// in the page buffer after a read and at an index entry with a line count of zero. The window is
// shared through win(), so each run that loads a file closes it again.
class LoaderSafetyTest : public ViewerTest {
 protected:
  // Opens the file and goes through all of it as a user could: each page
  // loaded, scrolled to every top line, every cell of the text area looked
  // up, End on every row. Returns open_help_file's result.
  tqview::LoadResult exercise(const std::vector<std::uint8_t>& file) {
    tqview::LoadResult result = load(write_file(file));
    if (result != tqview::LOAD_OK) return result;
    win().display.draw_help_frame();
    // The cap of 8 keeps a file that claims 65535 pages from making the walk endless; sample() has
    // three.
    unsigned pages = std::min<unsigned>(win().file.help_header.page_count, 8);
    for (unsigned n = 0; n < pages; ++n) {
      win().current_page = static_cast<std::uint16_t>(n);
      win().load_page();
      // An entry can claim 65535 lines, so the walk stops at 40. Tops go up in sevens and each is
      // followed by 16 lines, so the ranges overlap and no line in between is missed.
      int tops = std::min<int>(win().last_line, 40);
      for (int top = 0; top <= tops; top += 7) {
        win().render_page(static_cast<std::int16_t>(top));
        for (int line = top; line < top + 16; ++line) {
          // These lines run up to 15 past the top, beyond the page's last line on short pages, so
          // both lookups must cope with lines that do not exist.
          win().line_width(static_cast<std::int16_t>(line));
          for (int cell = 1; cell <= 59; ++cell)
            win().find_link_at(static_cast<std::int16_t>(line), static_cast<std::int16_t>(cell));
        }
      }
      // The keys may leave another page current. The loop counts with n and sets current_page
      // anew, so that does not upset the walk.
      for (int i = 0; i < 20; ++i) {
        key(KEY_END);
        key(KEY_ENTER);
        key(KEY_DOWN);
      }
      key(KEY_PGDN);
      key(KEY_PGUP);
    }
    win().file.close_help_file();
    return result;
  }

  // Between them the pages hold both link styles, emphasis, a space run and a glyph. The third is
  // a single link of 40 letters, longer than the 32 bytes of a title field.
  std::vector<std::uint8_t> sample() {
    return compile(
        page("Contents",
             "Go to \x92Second\x93 or \x94Third\x95.\n\x9Dnote\x9C:     spaced\n\xE1\x01\xE1 glyph") +
        numbered_page("Second", 25) + page("Third", std::string("\x92").append(letters(40)) + "\x93"));
  }
};

TEST_F(LoaderSafetyTest, EveryTruncationOfAHelpFile) {
  const std::vector<std::uint8_t> full = sample();
  for (std::size_t length = 0; length <= full.size(); ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    // Header bytes that the file lacks read as zero. At length 53 the low byte of page_count, at
    // offset 52, is present and gives 3, so the file loads even though its index is missing.
    tqview::LoadResult want = length < 41   ? tqview::LOAD_NOT_HELP_FILE
                              : length < 53 ? tqview::LOAD_NO_BUFFERS  // page_count reads as zero
                                            : tqview::LOAD_OK;
    ASSERT_EQ(exercise(cut), want);
  }
}

TEST_F(LoaderSafetyTest, HeaderAndIndexPointingPastTheEnd) {
  const std::vector<std::uint8_t> good = sample();
  // Numbers in the file are stored low byte first: 1636 is written as 64h 06h.
  auto put16 = [](std::vector<std::uint8_t>& f, std::size_t at, unsigned v) {
    f[at] = static_cast<std::uint8_t>(v);
    f[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto put32 = [](std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // Offsets of the first two index entries. Within an entry the title takes bytes 0 to 31, the
  // length is at 32, the line count at 34 and the text offset at 36.
  const std::size_t e0 = HELP_HEADER_SIZE, e1 = e0 + PAGE_ENTRY_SIZE;
  struct Craft {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> change;
  };
  const std::vector<Craft> crafts = {
      {"offset past the end", [&](auto& f) { put32(f, e0 + 36, 0xFFFFFF00u); }},
      {"offset at the last byte",
       [&](auto& f) { put32(f, e1 + 36, static_cast<std::uint32_t>(f.size() - 1)); }},
      {"length beyond max_page_length", [&](auto& f) { put16(f, e0 + 32, 0xFFFF); }},
      {"max_page_length 0", [&](auto& f) { put16(f, 56, 0); }},
      {"max_page_length 65535", [&](auto& f) { put16(f, 56, 0xFFFF); }},
      {"lines 0", [&](auto& f) { put16(f, e0 + 34, 0); }},
      {"lines 65535", [&](auto& f) { put16(f, e1 + 34, 0xFFFF); }},
      {"page_count far beyond the index", [&](auto& f) { put16(f, 52, 0xFFFF); }},
      {"page_count 1636", [&](auto& f) { put16(f, 52, 1636); }},
      {"titles without a zero byte",
       [&](auto& f) {
         // With all 32 bytes filled, a reader that looks for the zero byte would run on into the
         // length field.
         std::memset(f.data() + e0, 'S', 32);
         std::memset(f.data() + e1, 'S', 32);
       }},
      {"no page end, a space run last",
       [&](auto& f) {
         // The last two bytes of page 0 become a run of 30h, or 48, blanks, so the page end that
         // stood there is gone.
         f[page_text_offset(f, 1) - 2] = PT_SPACE_RUN;
         f[page_text_offset(f, 1) - 1] = 0x30;
       }},
      {"a glyph escape last", [&](auto& f) { f.back() = PT_GLYPH; }},
      {"every page text byte a glyph escape",
       [&](auto& f) {
         // Here the escape, its operand and its closing byte are all the same value, and no page
         // end is left in the file.
         std::fill(f.begin() + static_cast<std::ptrdiff_t>(page_text_offset(f, 0)), f.end(), PT_GLYPH);
       }},
      {"every page text byte a space run",
       [&](auto& f) {
         std::fill(f.begin() + static_cast<std::ptrdiff_t>(page_text_offset(f, 0)), f.end(), PT_SPACE_RUN);
       }},
      {"every page text byte a link start",
       [&](auto& f) {
         std::fill(f.begin() + static_cast<std::ptrdiff_t>(page_text_offset(f, 0)), f.end(), PT_LINK1_ON);
       }},
  };
  for (const Craft& c : crafts) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> file = good;
    c.change(file);
    // None of these files is refused at load, so the drawing and lookup code has to cope with the
    // wrong values.
    EXPECT_EQ(exercise(file), tqview::LOAD_OK);
  }
}

TEST_F(LoaderSafetyTest, APageReadStopsAtTheBufferAndTheFileAndEndsInPageEnds) {
  std::vector<std::uint8_t> file = compile(page("", "abcdef") + page("", "xyzzy"));
  // Page 0 claims 50 bytes though the longest page is 7: only 7 are read.
  file[HELP_HEADER_SIZE + 32] = 50;
  ASSERT_EQ(load(write_file(file)), tqview::LOAD_OK);
  // The buffer is the longest page, "abcdef" and its page end, plus 20 bytes.
  ASSERT_EQ(win().file.page_text_size, 7u + 20u);
  win().file.read_page_text(win().file.page_index[0]);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(win().file.page_text.get()), 7), "abcdef\f");
  for (std::size_t i = 7; i < win().file.page_text_size; ++i) EXPECT_EQ(win().file.page_text[i], PT_PAGE_END);
  // Page 1 lies at the end of the file: what the file holds, then page ends.
  PageEntry last = win().file.page_index[1];
  last.offset += 1;
  win().file.read_page_text(last);
  ASSERT_EQ(win().file.help_header.page_count, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(win().file.page_text.get()), 5), "yzzy\f");
  for (std::size_t i = 5; i < win().file.page_text_size; ++i) EXPECT_EQ(win().file.page_text[i], PT_PAGE_END);
  win().file.close_help_file();
}

// The count of 0 gives last_line 0 rather than -1, so Down has nowhere to go. Both rows are still
// drawn, since drawing follows the line ends in the text and not the count.
TEST_F(LoaderSafetyTest, AnEntryWithoutLinesHasOneLine) {
  std::vector<std::uint8_t> file = compile(page("", "one\ntwo"));
  file[HELP_HEADER_SIZE + 34] = 0;
  open_window(file);
  EXPECT_EQ(win().last_line, 0);
  key(KEY_DOWN);
  EXPECT_EQ(win().cursor_line, 0);
  EXPECT_EQ(text_row(4), "one");
  EXPECT_EQ(text_row(5), "two");
}

}  // namespace
