#include "compiler/compile_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "compiler/error_report.h"
#include "compiler/file_io.h"
#include "compiler/page_compiler.h"
#include "compiler/page_problem.h"

namespace tqc {

namespace {

constexpr std::size_t SOURCE_SPACE_SIZE = READ_AHEAD + SOURCE_BUFFER_SIZE;
static_assert(COPY_PIECE <= SOURCE_SPACE_SIZE, "the copy by hand goes through the read-ahead space");
// Room for a page behind texts that do not yet fill a piece.
constexpr std::size_t GATHER_SPACE_SIZE = TEMP_GATHER_SIZE + PAGE_BUFFER_SIZE;

// Loads n bytes of the source from source_pos: source_buffer comes to stand
// at them in source_space, which holds the source read ahead in large
// pieces, each byte read once; there are always SOURCE_BUFFER_SIZE bytes of
// source_space from source_buffer on. A load that does not lie whole in
// what was read moves the rest of that to the front and reads on.
bool load(RunState& run, std::uint32_t n) {
  std::uint8_t* space = run.source_space.get();
  std::uint32_t& start = run.ahead_start;
  std::uint32_t& held = run.ahead_length;
  std::uint32_t held_end = start + held;  // where the source's file position stands
  bool inside = run.source_pos >= start && run.source_pos + n <= held_end &&
                run.source_pos - start + SOURCE_BUFFER_SIZE <= SOURCE_SPACE_SIZE;
  if (!inside) {
    std::uint32_t kept =
        run.source_pos >= start && run.source_pos <= held_end ? held_end - run.source_pos : 0;
    if (kept > 0) std::memmove(space, space + (run.source_pos - start), kept);
    std::uint32_t want = std::min<std::uint32_t>(static_cast<std::uint32_t>(SOURCE_SPACE_SIZE) - kept,
                                                 run.source_length - run.source_pos - kept);
    bool ok = run.source_pos + kept == held_end || file_seek(run.input_file, run.source_pos + kept);
    if (!ok || (want > 0 && !file_read(run.input_file, space + kept, want))) {
      report_error(errno);
      return false;
    }
    start = run.source_pos;
    held = kept + want;
  }
  run.page_compiler.source_buffer = space + (run.source_pos - start);
  run.page_compiler.loaded_length = static_cast<std::uint16_t>(n);
  run.page_compiler.read_index = 0;
  run.page_start = 0;
  return true;
}

// The gathered page texts go to the temporary file, which is written from
// its start on without a seek: while the compile runs in whole pieces of
// TEMP_GATHER_SIZE, the rest kept for the next piece, so that every write
// starts on a boundary of that size, where the page cache keeps the file in
// large blocks, faster to write, read back and free; at the end (all) every
// text gathered. false after a failed write, reported.
bool write_gathered(RunState& run, bool all) {
  std::size_t n = all ? run.gathered : run.gathered - run.gathered % TEMP_GATHER_SIZE;
  if (n > 0 && !file_write(run.temp_file, run.gather.get(), n)) {
    report_error(errno);
    return false;
  }
  std::memmove(run.gather.get(), run.gather.get() + n, run.gathered - n);
  run.gathered -= n;
  return true;
}

// Compiles page page_no and appends its text to the temporary file. A page
// whose source runs past the end of a load while more source follows is
// compiled again from a load that starts at its first byte, so the reading
// mode never changes the help file. The page is compiled straight into the
// gathered texts, which are written out in large pieces. false after a
// failed file operation.
bool compile_one_page(RunState& run, PageResult* result) {
  if (run.gathered >= TEMP_GATHER_SIZE && !write_gathered(run, false)) return false;
  run.page_compiler.page_buffer = run.gather.get() + run.gathered;
  char saved_file_title[sizeof run.header_image.file_title];
  std::memcpy(saved_file_title, run.header_image.file_title, sizeof saved_file_title);
  PageEntry* entry = &run.page_table[run.page_no];
  for (;;) {
    run.page_compiler.load_end_reached = false;
    *result = tqc_compile_page(&run.page_compiler, entry);
    std::uint32_t loaded_ahead = static_cast<std::uint32_t>(run.page_compiler.loaded_length - run.page_start);
    if (!run.page_compiler.load_end_reached || run.remaining <= loaded_ahead) break;
    if (run.page_start == 0) {  // the page's source alone is longer than a load
      *result = PAGE_TOO_LONG;
      break;
    }
    std::memcpy(run.header_image.file_title, saved_file_title, sizeof saved_file_title);
    *entry = PageEntry{};
    run.chunked = run.remaining >= LOAD_LENGTH;
    if (!load(run, run.chunked ? LOAD_LENGTH : run.remaining)) return false;
  }
  run.gathered += entry->length;
  run.temp_length += entry->length;
  std::uint16_t consumed = static_cast<std::uint16_t>(run.page_compiler.read_index - run.page_start);
  run.source_pos += consumed;
  run.remaining -= consumed;
  run.page_start = run.page_compiler.read_index;
  return true;
}

// Writes page index, page texts and header; false after a failed file
// operation.
bool assemble_help_file(RunState& run) {
  std::printf("Successful compile. Creating help file:  %s . . .\n", run.output_name.c_str());
  std::uint16_t page_count = static_cast<std::uint16_t>(run.page_no + 1);
  run.header_image.page_count = page_count;
  run.header_image.data_offset = static_cast<std::uint16_t>(HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * page_count);
  run.header_image.ctrl_z = HELP_CTRL_Z;
  std::memcpy(run.header_image.magic, HELP_MAGIC, sizeof run.header_image.magic);
  std::memset(run.header_image.version, 0, sizeof run.header_image.version);
  std::memcpy(run.header_image.version, HELP_VERSION, std::strlen(HELP_VERSION));
  run.header_image.max_page_length = 0;
  for (std::uint16_t n = 0; n < page_count; ++n)
    if (run.page_table[n].length > run.header_image.max_page_length)
      run.header_image.max_page_length = run.page_table[n].length;

  run.page_table[0].offset = run.header_image.data_offset;
  for (std::uint16_t n = 0; n + 1 < page_count; ++n)
    run.page_table[n + 1].offset = run.page_table[n].offset + run.page_table[n].length;

  // The page texts go in behind the index, copied by the kernel where that
  // is the faster way; the header, with the identification text, is
  // written last: a help file cut short by a kill or a crash is never taken
  // for a whole one.
  if (!file_seek(run.output_file, HELP_HEADER_SIZE) ||
      !file_write(run.output_file, run.page_table.get(), PAGE_ENTRY_SIZE * page_count))
    return false;
  CopyResult copied = CopyResult::unsupported;
  if (file_copy_way(run.output_file, run.header_image.data_offset, run.temp_file, 0) == CopyWay::kernel)
    copied = file_copy(run.output_file, run.header_image.data_offset, run.temp_file, 0, run.temp_length);
  if (copied == CopyResult::failed) return false;
  if (copied == CopyResult::unsupported) {
    // By hand, through the read-ahead space, from where the index ended.
    // Each write but the first starts on a boundary of the piece in the
    // help file, as those of the temporary file did.
    if (!file_seek(run.temp_file, 0)) return false;
    std::uint8_t* space = run.source_space.get();
    std::uint32_t left = run.temp_length, at = run.header_image.data_offset;
    while (left > 0) {
      std::uint32_t piece = std::min(left, COPY_PIECE - at % COPY_PIECE);
      if (!file_read(run.temp_file, space, piece) || !file_write(run.output_file, space, piece)) return false;
      left -= piece;
      at += piece;
    }
  }
  return file_seek(run.output_file, 0) && file_write(run.output_file, &run.header_image, HELP_HEADER_SIZE);
}

void print_problem(PageProblem problem, unsigned page, unsigned line) {
  std::printf("%s\n", page_problem_line(problem, page, line).c_str());
}

}  // namespace

bool compile_source(RunState& run) {
  run.source_space.reset(new (std::nothrow) std::uint8_t[SOURCE_SPACE_SIZE]);
  run.gather.reset(new (std::nothrow) std::uint8_t[GATHER_SPACE_SIZE]);
  if (!run.source_space || !run.gather) {
    report_error(ENOMEM);
    run.source_space.reset();
    run.gather.reset();
    return false;
  }
  // The rest of the driver's state has its start values from the run's
  // fresh RunState; load() places the page compiler's source_buffer and
  // read_index.
  run.page_compiler.file_title_dest = run.header_image.file_title;
  run.remaining = run.source_length;
  run.chunked = run.remaining >= CHUNKED_SOURCE_LENGTH;

  bool complete = false;
  bool io_ok = load(run, run.chunked ? LOAD_LENGTH : run.remaining);
  while (io_ok) {
    // Stopped at the help file's limit of pages, not at the page table's
    // 2001 records (PAGE_TABLE_SIZE): more pages cannot be described.
    if (run.page_no >= MAX_HELP_PAGES) {
      print_problem(PageProblem::too_many_pages, run.page_no, 0);
      break;
    }
    PageResult result;
    if (!compile_one_page(run, &result)) {
      io_ok = false;
      break;
    }
    unsigned line = run.page_table[run.page_no].lines;
    if (result == PAGE_UNCLOSED || result == PAGE_TOO_LONG) {
      print_problem(problem_of(result), run.page_no, line);
      break;
    }
    // Where the progress line stands is meant: when reading in loads it
    // comes before the zero-byte problem line of its page, when reading the
    // source whole that page gets the problem line alone. Users and scripts
    // that read the output see exactly this order.
    if (run.chunked)
      std::printf("Bytes Read: %lu   Page: %u\r", static_cast<unsigned long>(run.temp_length),
                  unsigned{run.page_no});
    if (result == PAGE_NUL_BYTE) {
      print_problem(PageProblem::unknown_code, run.page_no, line);
      break;
    }
    if (!run.chunked)
      std::printf("Bytes Read: %lu   Page: %u\n", static_cast<unsigned long>(run.temp_length),
                  unsigned{run.page_no});
    // The end of the source, in either mode: what is left is too short to be
    // a page.
    if (run.remaining < END_SLACK) {
      complete = true;
      break;
    }
    if (run.chunked && run.page_compiler.read_index > RELOAD_INDEX) {
      run.chunked = run.remaining >= LOAD_LENGTH;
      io_ok = load(run, run.chunked ? LOAD_LENGTH : run.remaining);
    }
    ++run.page_no;
  }

  // The page texts compiled are all in the temporary file before the run
  // goes on, also those of a failed compile.
  if (io_ok && !write_gathered(run, true)) complete = false;
  bool written = false;
  if (complete) {
    written = assemble_help_file(run);
    if (!written) {
      report_error(errno);
      // The pages of a help file that was not written are not numbered in
      // the header file either.
      run.header_image.page_count = 0;
      // A help file cut short is worse than none: leave it empty.
      if (!file_truncate(run.output_file)) report_error(errno);
    }
  }
  run.source_space.reset();
  run.gather.reset();
  run.page_compiler.source_buffer = run.page_compiler.page_buffer = nullptr;
  return written;
}

}  // namespace tqc
