// The help compiler on arbitrary source bytes, read in whole and in loads.
//
// Input: two layout bytes, then the source S.
//   byte 0, bit 7 set: S is repeated up to a length chosen by bits 0-6, so
//           that a short input makes a source long enough for its pages to
//           cross the marks of the chunked reading;
//   byte 1, bits 0-6: where the source starts in its load of the chunked
//           run; bit 7: three more prefix pages of 20000 bytes come first,
//           so that the source is read from a second load in loads
//           (without them it is read from the first, and what follows a
//           reload is always read in whole).
// The source X is compiled twice: alone (under 65300 bytes: read in whole),
// and behind a prefix of empty pages that makes it 65300 bytes or more
// (read in loads). The prefix pages hold only dropped bytes and a form
// feed, so each compiles to a lone page end and changes nothing of X's pages
// but their numbers. Whatever the source holds, both runs must end the same
// way: the same help file with the prefix pages put in front, or the same
// problem one run with the page numbers shifted. A help file must pass the
// invariants check; a failed compile leaves it empty; the temporary file is
// gone and the source unchanged after every run.
//
// A source S longer than a load holds (65100 bytes) is compiled once, as it
// is: the compiler reads it in loads from its first byte, reloads where its
// rule says, and the help file it makes must pass the invariants check.
//
// The bytes of source_buffer past the last load are poisoned for the
// address sanitizer while each page compiles, so that a read past the
// loaded bytes (still inside the buffer) is caught as well.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/page_compiler.h"
#include "compiler/tqc.h"
#include "format/help_format.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/help_file_invariants.h"

// The link wraps the compile driver's calls of tqc::tqc_compile_page (see
// CMakeLists.txt): while a page compiles, the bytes of source_buffer past
// the load are poisoned.
extern "C" tqc::PageResult __real_tqc_compile_page(tqc::PageCompiler<>* compiler, PageEntry* entry);
extern "C" tqc::PageResult __wrap_tqc_compile_page(tqc::PageCompiler<>* compiler, PageEntry* entry) {
  std::uint8_t* past = compiler->source_buffer + compiler->loaded_length;
  std::size_t beyond = tqc::SOURCE_BUFFER_SIZE - compiler->loaded_length;
  ASAN_POISON_MEMORY_REGION(past, beyond);
  tqc::PageResult result = __real_tqc_compile_page(compiler, entry);
  ASAN_UNPOISON_MEMORY_REGION(past, beyond);
  return result;
}

namespace {

constexpr std::size_t WHOLE_LIMIT = 65300;     // from this length on the source is read in loads
constexpr std::size_t LONGEST_SOURCE = 65100;  // a page of a longer source may not fit one load
constexpr std::size_t RELOAD_MARK = 45000;
constexpr std::size_t PREFIX_PAGE = 20000;  // prefix pages stay well inside a load
constexpr std::uint8_t DROPPED_BYTE = 0x01;

struct Outcome {
  int status;
  std::string out;
  std::vector<std::uint8_t> help;
};

Outcome compile(const char* source, const char* output, const std::vector<std::uint8_t>& bytes, bool header) {
  write_whole_file(source, bytes.data(), bytes.size());
  std::vector<std::string> words = {"tqc"};
  if (header) words.push_back("-h");
  words.push_back(source);
  words.push_back(output);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  Outcome o;
  o.out = with_stdout_captured([&] { o.status = tqc::run(static_cast<int>(words.size()), argv.data()); });
  o.help = read_whole_file(output);

  std::string what = std::string("compiling ") + source + ": ";
  if (read_whole_file(source) != bytes) finding(what + "the source was changed");
  if (file_present("TQC_.TMP")) finding(what + "TQC_.TMP was left behind");
  if (o.status == 0) {
    testing::AssertionResult sound = help_file_invariants_hold(o.help);
    if (!sound) finding(what + sound.message() + "\n" + o.out);
  } else if (o.status == 1) {
    if (!o.help.empty())
      finding(what + "a failed compile left a help file of " + std::to_string(o.help.size()) + " bytes\n" +
              o.out);
  } else {
    finding(what + "exit status " + std::to_string(o.status));
  }
  return o;
}

// The last problem line, or empty.
std::string problem_line(const std::string& out) {
  std::size_t at = out.rfind("Problem: page ");
  if (at == std::string::npos) return "";
  std::size_t end = out.find('\n', at);
  return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

struct Problem {
  bool too_many = false;
  unsigned page = 0;
  std::string rest;  // what follows the page number
};

Problem parse_problem(const std::string& line) {
  Problem p;
  const char* text = line.c_str() + std::strlen("Problem: page ");
  char* end = nullptr;
  p.page = static_cast<unsigned>(std::strtoul(text, &end, 10));
  p.rest = end;
  p.too_many = p.rest.find("one too many") != std::string::npos;
  return p;
}

void put16(std::vector<std::uint8_t>& f, std::size_t at, unsigned v) {
  f[at] = static_cast<std::uint8_t>(v);
  f[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
unsigned get16(const std::vector<std::uint8_t>& f, std::size_t at) { return f[at] | f[at + 1] << 8; }

// The help file of the whole-mode run with `count` empty pages in front.
std::vector<std::uint8_t> with_empty_pages_in_front(const std::vector<std::uint8_t>& whole, unsigned count) {
  unsigned pages = get16(whole, 52);
  std::size_t data = HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * pages;
  unsigned total = pages + count;
  std::size_t new_data = HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * total;

  std::vector<std::uint8_t> f(whole.begin(), whole.begin() + HELP_HEADER_SIZE);
  put16(f, 50, static_cast<unsigned>(new_data));
  put16(f, 52, total);
  std::vector<std::uint8_t> entry(PAGE_ENTRY_SIZE, 0);
  put16(entry, 32, 1);
  put16(entry, 34, 1);
  for (unsigned i = 0; i < count; ++i) f.insert(f.end(), entry.begin(), entry.end());
  f.insert(f.end(), whole.begin() + HELP_HEADER_SIZE, whole.begin() + static_cast<std::ptrdiff_t>(data));
  std::uint32_t offset = static_cast<std::uint32_t>(new_data);
  for (unsigned i = 0; i < total; ++i) {
    std::size_t at = HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * i;
    put32(f, at + 36, offset);
    offset += get16(f, at + 32);
  }
  f.insert(f.end(), count, PT_PAGE_END);
  f.insert(f.end(), whole.begin() + static_cast<std::ptrdiff_t>(data), whole.end());
  return f;
}

std::string first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         ", first difference at byte " + std::to_string(i);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory("compiler");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t repeat = size > 0 ? data[0] : 0;
  std::uint8_t place = size > 1 ? data[1] : 0;
  const std::uint8_t* s = size > 2 ? data + 2 : data;
  std::size_t s_size = size > 2 ? size - 2 : 0;

  std::vector<std::uint8_t> x(s, s + s_size);
  if (s_size > LONGEST_SOURCE) {
    compile("long.src", "long.hlp", x, true);
    return 0;
  }
  if ((repeat & 0x80) && s_size > 0) {
    std::size_t target = 20100 + std::size_t{repeat & 0x7Fu} * 353;
    while (x.size() < target) x.insert(x.end(), s, s + std::min(s_size, target - x.size()));
  }
  if (x.size() > LONGEST_SOURCE) x.resize(LONGEST_SOURCE);

  // The prefix: empty pages of at most PREFIX_PAGE bytes, together long
  // enough for the loads; it ends at or before the reload mark when the
  // source is long enough to allow that, so the source's own pages are read
  // from the first load.
  std::size_t least = WHOLE_LIMIT - x.size();
  std::size_t prefix_length = least;
  if (least <= RELOAD_MARK) prefix_length = least + (RELOAD_MARK - least) * (place & 0x7Fu) / 127;
  // The third of the 20000-byte pages ends past the reload mark, and what is
  // left is still a full load or more.
  if (place & 0x80) prefix_length += 3 * PREFIX_PAGE;
  std::vector<std::uint8_t> chunked_source;
  unsigned prefix_pages = 0;
  for (std::size_t left = prefix_length; left > 0; ++prefix_pages) {
    std::size_t page = std::min(left, PREFIX_PAGE);
    chunked_source.insert(chunked_source.end(), page - 1, DROPPED_BYTE);
    chunked_source.push_back(0x0C);
    left -= page;
  }
  chunked_source.insert(chunked_source.end(), x.begin(), x.end());

  Outcome whole = compile("whole.src", "whole.hlp", x, true);
  Outcome loads = compile("loads.src", "loads.hlp", chunked_source, false);

  // The driver ends the compile when fewer than 5 source bytes are left
  // after a page: behind the prefix such a short source is never compiled.
  if (x.size() < 5) return 0;

  std::string whole_problem = problem_line(whole.out);
  std::string loads_problem = problem_line(loads.out);
  if (whole.status == 0) {
    if (loads.status == 0) {
      std::vector<std::uint8_t> expected = with_empty_pages_in_front(whole.help, prefix_pages);
      if (loads.help != expected)
        finding("the two reading modes give different help files: " + first_difference(expected, loads.help));
      return 0;
    }
    // Only the prefix pages can take the page count past the limit.
    if (!parse_problem(loads_problem).too_many || get16(whole.help, 52) + prefix_pages <= MAX_HELP_PAGES)
      finding("read in whole the source compiles, read in loads it fails:\n" + loads.out);
    return 0;
  }
  if (loads.status == 0) finding("read in loads the source compiles, read in whole it fails:\n" + whole.out);
  Problem w = parse_problem(whole_problem);
  Problem l = parse_problem(loads_problem);
  if (whole_problem.empty() || loads_problem.empty())
    finding("a failed compile without a problem line:\n" + whole.out + "\n" + loads.out);
  bool same;
  if (w.too_many)
    same = l.too_many;
  else if (l.too_many)  // the prefix pages reach the limit first
    same = w.page + prefix_pages >= MAX_HELP_PAGES;
  else
    same = l.page == w.page + prefix_pages && l.rest == w.rest;
  if (!same) finding("the reading modes fail differently:\n  " + whole_problem + "\n  " + loads_problem);
  return 0;
}
