// Faults put into the viewer's reads of its help file, through the file
// layer: a read or a seek that fails, or a read that stops short. The
// viewer never shows bytes it did not read, and the next read is read anew.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/pc_keys.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/help_file.h"
#include "viewer/help_window.h"

using namespace platform;

namespace {

// The fault: which call of each kind fails, counted from 1 (0: none), and
// how much a failing read still delivers.
struct Fault {
  int read = 0;
  int seek = 0;
  std::size_t delivered = 0;
};
Fault fault;
int reads = 0, seeks = 0;

}  // namespace

// The link puts these in the place of the file layer's reads and seeks.
extern "C" std::size_t __real__ZN5tqsys15file_read_up_toEiPvm(int fd, void* buffer, std::size_t count);
extern "C" std::size_t __wrap__ZN5tqsys15file_read_up_toEiPvm(int fd, void* buffer, std::size_t count) {
  if (++reads != fault.read) return __real__ZN5tqsys15file_read_up_toEiPvm(fd, buffer, count);
  std::size_t part = fault.delivered < count ? fault.delivered : count;
  return part == 0 ? 0 : __real__ZN5tqsys15file_read_up_toEiPvm(fd, buffer, part);
}
extern "C" bool __real__ZN5tqsys12file_seek_toEim(int fd, std::uint64_t offset);
extern "C" bool __wrap__ZN5tqsys12file_seek_toEim(int fd, std::uint64_t offset) {
  if (++seeks == fault.seek) return false;
  return __real__ZN5tqsys12file_seek_toEim(fd, offset);
}

namespace {

class ReadFaultTest : public ViewerTest {
 protected:
  ReadFaultTest() {
    fault = {};
    reads = seeks = 0;
  }
  ~ReadFaultTest() override { fault = {}; }
  std::vector<std::uint8_t> sample() {
    return compile(page("First", "one two three\nsecond line") + page("Second", "the next page"));
  }
};

TEST_F(ReadFaultTest, AFailedHeaderReadOrSeekRefusesTheFile) {
  std::string path = write_file(sample());
  for (Fault f : {Fault{1, 0, 0}, Fault{1, 0, 30}, Fault{0, 1, 0}}) {
    SCOPED_TRACE("read " + std::to_string(f.read) + " seek " + std::to_string(f.seek));
    fault = f;
    reads = seeks = 0;
    EXPECT_EQ(load(path), tqview::LOAD_NOT_HELP_FILE);
    EXPECT_FALSE(viewer.file.help_file.is_open());
  }
}

TEST_F(ReadFaultTest, AFailedIndexReadLeavesRecordsWithoutText) {
  fault.read = 2;  // the header, then the index
  open_window(sample());
  EXPECT_EQ(pc.row_text(2, 10, 41), std::string(32, ' ')) << "a record that was not read has no title";
  for (int row = 4; row <= 19; ++row) EXPECT_EQ(text_row(row), "");
  key(KEY_DOWN);
  key(KEY_END);
  key(KEY_ENTER);
  EXPECT_EQ(win().current_page, 0);
}

TEST_F(ReadFaultTest, APageReadThatFailsOrStopsShortShowsOnlyWhatWasRead) {
  struct Case {
    const char* name;
    Fault fault;
    std::string row4, row5;
  };
  const Case cases[] = {
      {"the read fails", {3, 0, 0}, "", ""},
      {"the read stops after 7 bytes", {3, 0, 7}, "one two", ""},
      {"the seek fails", {0, 2, 0}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fault = c.fault;
    reads = seeks = 0;
    open_window(sample());
    EXPECT_EQ(text_row(4), c.row4);
    EXPECT_EQ(text_row(5), c.row5);
    EXPECT_EQ(pc.row_text(2, 10, 14), "First");
    // The next reads go well: the pages come back whole.
    key(KEY_CTRL_PGUP);
    EXPECT_EQ(text_row(4), "the next page");
    key(KEY_CTRL_PGDN);
    EXPECT_EQ(text_row(4), "one two three");
    EXPECT_EQ(text_row(5), "second line");
  }
}

}  // namespace
