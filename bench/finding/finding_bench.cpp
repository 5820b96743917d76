// Finding one's way in a help file of 1,636 pages and 32 MB:
//   - in the viewer's own code: a search of the whole file for a word that
//     only the last page holds (the pages read from the file as the window
//     reads them), the page list of every title made, and a letter typed
//     into it;
//   - tqview in a pseudo-terminal of 80 x 25: the time from the key written
//     to the last byte of the screen the viewer answers with, for Enter in
//     the search prompt (goal: 100 ms), `i` (goal: 20 ms) and each letter
//     typed into the page list (goal: 10 ms), and a paste of 1 MiB into
//     the search prompt (goal: 1 s).
// Every figure is given over its rounds as median, fastest and slowest; a
// goal is met when the slowest round meets it. Exits 1 when a goal is
// missed, 2 when the run itself fails.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/pty_program.h"
#include "format/help_format.h"
#include "viewer/page_list.h"
#include "viewer/page_search.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PAGES = MAX_HELP_PAGES;
constexpr int LINES_A_PAGE = 337;  // of 58 characters: 19,884 bytes of page text
constexpr int ROUNDS = 15;
const char* const WORD = "eucalyptus";  // on the last page only
// Every character differs from the first page's title at its place, so that the
// terminal is sent the whole of it.
const char* const LAST_TITLE = "Last-Page-Only-Z";

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "finding bench: %s\n", what.c_str());
  std::exit(2);
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string title_of(int page) {
  if (page == PAGES - 1) return LAST_TITLE;
  static const char* kinds[] = {"Keys", "Menus", "Files", "Printing", "Windows", "Errors", "Options"};
  return std::string(kinds[page % 7]) + " topic " + std::to_string(page + 1);
}

// Lines of common words, the letter e at the start of many of them, so that
// the search has much to look at more closely.
std::string filler_line(unsigned& seed) {
  static const char* words[] = {"every", "entry", "each",  "end",   "edit", "the",   "help", "text", "of",
                                "a",     "page",  "shows", "lines", "and",  "links", "even", "else"};
  std::string line;
  while (line.size() < 58) {
    seed = seed * 1103515245u + 12345u;
    line += words[(seed >> 16) % 17];
    line += ' ';
  }
  line.resize(58);
  return line;
}

std::string write_source(const std::string& dir) {
  std::string path = dir + "/large.src";
  std::ofstream src(path, std::ios::binary);
  unsigned seed = 1;
  for (int page = 0; page < PAGES; ++page) {
    src << "\\#" << title_of(page) << "\n";
    for (int line = 0; line < LINES_A_PAGE; ++line) {
      std::string text = filler_line(seed);
      if (page == PAGES - 1 && line == LINES_A_PAGE - 2) text.replace(10, std::strlen(WORD), WORD);
      src << text << (line + 1 < LINES_A_PAGE ? "\n" : "");
    }
    src << "\f";
  }
  return path;
}

struct Figures {
  std::vector<double> ms;
  double median() {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
  }
};

bool all_met = true;

void report(const char* what, Figures f, double goal_ms) {
  double median = f.median();
  double fastest = f.ms.front(), slowest = f.ms.back();
  std::printf("  %-46s median %8.3f ms, fastest %8.3f, slowest %8.3f over %zu rounds", what, median, fastest,
              slowest, f.ms.size());
  if (goal_ms > 0) {
    bool met = slowest <= goal_ms;
    all_met = all_met && met;
    std::printf(" (goal: %g ms: %s)", goal_ms, met ? "met" : "MISSED");
  }
  std::printf("\n");
}

// The help file's pages read as the window reads them for a search.
class FilePages : public tqview::PageSource {
 public:
  explicit FilePages(const std::string& path) {
    fd_ = open(path.c_str(), O_RDONLY);
    if (fd_ < 0) fail("cannot open the help file");
    if (pread(fd_, &header_, sizeof header_, 0) != sizeof header_) fail("short header");
    index_.resize(header_.page_count);
    ssize_t want = static_cast<ssize_t>(index_.size() * sizeof(PageEntry));
    if (pread(fd_, index_.data(), static_cast<std::size_t>(want), sizeof header_) != want)
      fail("short index");
    buffer_.resize(header_.max_page_length);
  }
  ~FilePages() override { close(fd_); }
  tqview::SearchedPage searched_page(std::uint16_t page) override {
    const PageEntry& e = index_[page];
    ssize_t got = pread(fd_, buffer_.data(), std::min<std::size_t>(e.length, buffer_.size()), e.offset);
    return {{buffer_.data(), got > 0 ? static_cast<std::size_t>(got) : 0}, e.lines - 1};
  }
  const std::vector<PageEntry>& index() const { return index_; }
  std::uint64_t text_bytes() const {
    std::uint64_t sum = 0;
    for (const PageEntry& e : index_) sum += e.length;
    return sum;
  }

 private:
  int fd_ = -1;
  HelpHeader header_{};
  std::vector<PageEntry> index_;
  std::vector<std::uint8_t> buffer_;
};

void in_process(const std::string& help_file) {
  FilePages pages(help_file);
  std::printf("In the viewer's code (%zu pages, %.1f MB of page text):\n", pages.index().size(),
              double(pages.text_bytes()) / 1e6);
  tqview::SearchPattern pattern(WORD);
  Figures search;
  for (int round = 0; round < ROUNDS; ++round) {
    auto start = Clock::now();
    auto hit = tqview::search_pages(pages, static_cast<std::uint16_t>(pages.index().size()), 0, {},
                                    tqview::SearchDirection::forward, pattern);
    search.ms.push_back(ms_since(start));
    if (!hit || hit->page != PAGES - 1) fail("the search did not find its word on the last page");
  }
  report("search from page 0 to the last page", search, 0);

  Figures open_list, letter;
  for (int round = 0; round < ROUNDS; ++round) {
    auto start = Clock::now();
    tqview::PageList list(pages.index(), 0, 16);
    open_list.ms.push_back(ms_since(start));
    for (char c : std::string("topic 16")) {
      start = Clock::now();
      list.type_letter(static_cast<std::uint8_t>(c));
      letter.ms.push_back(ms_since(start));
    }
    start = Clock::now();
    while (list.erase_letter()) {
    }
    letter.ms.push_back(ms_since(start));
    if (list.shown().size() != pages.index().size()) fail("the page list did not widen again");
  }
  report("page list of every title made", open_list, 0);
  report("a letter typed (or all taken back)", letter, 0);
}

// tqview in a pseudo-terminal of its own; what it writes is kept as bytes.
class Viewer {
 public:
  explicit Viewer(const std::string& help_file) : program_(TQVIEW_PATH, help_file, 80, 25, fail) {}

  void write_all(const std::string& bytes) { program_.write_all(bytes); }

  // Writes the key and reads until nothing more comes for quiet_ms: the
  // milliseconds from the write to the last byte read, and what was read.
  double answer(const std::string& key, std::string* output, int quiet_ms = 150) {
    output->clear();
    auto start = Clock::now();
    // A long text is written meanwhile the answer is read, so that neither
    // side waits for the other's full buffer.
    std::atomic<bool> written{false};
    std::thread writer;
    if (key.size() > 1024) {
      writer = std::thread([&] {
        write_all(key);
        written = true;
      });
    } else {
      write_all(key);
      written = true;
    }
    double last = -1;
    for (;;) {
      struct pollfd fd {
        program_.master(), POLLIN, 0
      };
      int ready = poll(&fd, 1, last < 0 ? 5000 : quiet_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0 && !written) continue;
      if (ready <= 0) break;
      char buffer[65536];
      ssize_t n = read(program_.master(), buffer, sizeof buffer);
      if (n <= 0) fail("the viewer ended");
      last = ms_since(start);
      output->append(buffer, static_cast<std::size_t>(n));
    }
    if (writer.joinable()) writer.join();
    if (last < 0) fail("the viewer did not answer a key");
    return last;
  }

 private:
  PtyProgram program_;
};

void expect(const std::string& output, const std::string& text, const char* what) {
  if (output.find(text) == std::string::npos) fail(std::string("the screen did not show ") + what);
}

void in_terminal(const std::string& help_file) {
  std::printf("tqview in a pseudo-terminal, from the key written to the last byte of the answer:\n");
  Viewer v(help_file);
  std::string out;
  v.answer("", &out, 500);
  expect(out, "F1", "the host screen");
  v.answer("\x1bOP", &out);
  expect(out, title_of(0), "the first page");

  Figures search;
  v.answer("/", &out);
  expect(out, "Find:", "the prompt");
  v.answer(WORD, &out);
  for (int round = 0; round < ROUNDS; ++round) {
    if (round > 0) v.answer("/", &out);  // the prompt keeps the text
    search.ms.push_back(v.answer("\r", &out));
    expect(out, LAST_TITLE, "the last page after the search");
    v.answer("\x1bOP", &out);  // F1: page 0 again
  }
  report("Enter: the word found on the last page", search, 100);

  Figures open_list, letter;
  for (int round = 0; round < ROUNDS; ++round) {
    open_list.ms.push_back(v.answer("i", &out));
    expect(out, "Pages", "the page list");
    for (char c : std::string("topic 16")) letter.ms.push_back(v.answer(std::string(1, c), &out));
    v.answer("\x1b", &out);
  }
  report("i: the page list of 1,636 titles", open_list, 20);
  report("each letter typed into the page list", letter, 10);
  v.answer("i", &out);
  for (char c : std::string("only")) v.answer(std::string(1, c), &out);
  v.answer("\r", &out);
  expect(out, LAST_TITLE, "the page chosen from the list");

  // A paste of 1 MiB into the prompt (letters and blanks, no line end),
  // then Esc: the prompt shows its room's worth and the window answers.
  Figures paste;
  for (int round = 0; round < 3; ++round) {
    v.answer("/", &out);
    std::string text;
    while (text.size() < (1u << 20)) text += "pasted text ";
    text.resize(1u << 20);
    paste.ms.push_back(v.answer(text, &out));
    expect(out, "pasted text", "the pasted text in the prompt");
    v.answer("\x1b", &out);
  }
  report("1 MiB pasted into the prompt", paste, 1000);
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  char dir_template[] = "/tmp/tq-finding-bench-XXXXXX";
  if (mkdtemp(dir_template) == nullptr) fail("no scratch folder");
  std::string dir = dir_template;
  write_source(dir);
  std::string compile = "cd '" + dir + "' && '" TQC_PATH "' large.src >compile.log 2>&1";
  if (std::system(compile.c_str()) != 0) fail("tqc could not compile the bench's help source");
  std::string help_file = dir + "/large.hlp";

  in_process(help_file);
  in_terminal(help_file);

  std::system(("rm -rf '" + dir + "'").c_str());
  if (!all_met) std::printf("finding bench: a figure missed its goal\n");
  return all_met ? 0 : 1;
}
