#include "compiler/compile_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "compiler/file_io.h"
#include "compiler/page_compiler.h"
#include "compiler/tqc.h"

namespace tqc {

HelpHeader& header_image = run_state.header_image;

namespace {

std::uint16_t& page_start = run_state.page_start;
std::uint16_t& page_no = run_state.page_no;
std::uint32_t& source_pos = run_state.source_pos;
std::uint32_t& remaining = run_state.remaining;
std::uint32_t& temp_length = run_state.temp_length;
bool& chunked = run_state.chunked;
std::size_t& gathered = run_state.gathered;

constexpr std::size_t SOURCE_SPACE_SIZE = READ_AHEAD + SOURCE_BUFFER_SIZE;

// Loads n bytes of the source from source_pos: source_buffer comes to stand
// at them in source_space, which holds the source read ahead in large
// pieces, each byte read once; there are always SOURCE_BUFFER_SIZE bytes of
// source_space from source_buffer on. A load that does not lie whole in
// what was read moves the rest of that to the front and reads on.
bool load(std::uint32_t n) {
  std::uint8_t* space = run_state.source_space.get();
  std::uint32_t& start = run_state.ahead_start;
  std::uint32_t& held = run_state.ahead_length;
  std::uint32_t held_end = start + held;  // where the source's file position stands
  bool inside = source_pos >= start && source_pos + n <= held_end &&
                source_pos - start + SOURCE_BUFFER_SIZE <= SOURCE_SPACE_SIZE;
  if (!inside) {
    std::uint32_t kept = source_pos >= start && source_pos <= held_end ? held_end - source_pos : 0;
    if (kept > 0) std::memmove(space, space + (source_pos - start), kept);
    std::uint32_t want = std::min<std::uint32_t>(static_cast<std::uint32_t>(SOURCE_SPACE_SIZE) - kept,
                                                 source_length - source_pos - kept);
    bool ok = source_pos + kept == held_end || file_seek(input_file, source_pos + kept);
    if (!ok || (want > 0 && !file_read(input_file, space + kept, want))) {
      report_error(errno);
      return false;
    }
    start = source_pos;
    held = kept + want;
  }
  source_buffer = space + (source_pos - start);
  loaded_length = static_cast<std::uint16_t>(n);
  read_index = 0;
  page_start = 0;
  return true;
}

// The gathered page texts go to the temporary file, which is written from
// its start on without a seek. false after a failed write, reported.
bool write_gathered() {
  if (gathered > 0 && !file_write(temp_file, run_state.gather.get(), gathered)) {
    report_error(errno);
    return false;
  }
  gathered = 0;
  return true;
}

// Compiles page page_no and appends its text to the temporary file. A page
// whose source runs past the end of a load while more source follows is
// compiled again from a load that starts at its first byte, so the reading
// mode never changes the help file. The page is compiled straight into the
// gathered texts, which are written out in large pieces. false after a
// failed file operation.
bool compile_one_page(PageResult* result) {
  if (TEMP_GATHER_SIZE - gathered < PAGE_BUFFER_SIZE && !write_gathered()) return false;
  page_buffer = run_state.gather.get() + gathered;
  char saved_file_title[sizeof header_image.file_title];
  std::memcpy(saved_file_title, header_image.file_title, sizeof saved_file_title);
  PageEntry* entry = &page_table[page_no];
  for (;;) {
    load_end_reached = false;
    *result = compile_page(entry);
    std::uint32_t loaded_ahead = static_cast<std::uint32_t>(loaded_length - page_start);
    if (!load_end_reached || remaining <= loaded_ahead) break;
    if (page_start == 0) {  // the page's source alone is longer than a load
      *result = PAGE_TOO_LONG;
      break;
    }
    std::memcpy(header_image.file_title, saved_file_title, sizeof saved_file_title);
    *entry = PageEntry{};
    chunked = remaining >= LOAD_LENGTH;
    if (!load(chunked ? LOAD_LENGTH : remaining)) return false;
  }
  gathered += entry->length;
  temp_length += entry->length;
  std::uint16_t consumed = static_cast<std::uint16_t>(read_index - page_start);
  source_pos += consumed;
  remaining -= consumed;
  page_start = read_index;
  return true;
}

// Writes page index, page texts and header; false after a failed file
// operation.
bool assemble_help_file() {
  std::printf("Successful compile. Creating help file:  %s . . .\n", output_name.c_str());
  std::uint16_t page_count = static_cast<std::uint16_t>(page_no + 1);
  header_image.page_count = page_count;
  header_image.data_offset = static_cast<std::uint16_t>(HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * page_count);
  header_image.ctrl_z = HELP_CTRL_Z;
  std::memcpy(header_image.magic, HELP_MAGIC, sizeof header_image.magic);
  std::memset(header_image.version, 0, sizeof header_image.version);
  std::memcpy(header_image.version, HELP_VERSION, std::strlen(HELP_VERSION));
  header_image.max_page_length = 0;
  for (std::uint16_t n = 0; n < page_count; ++n)
    if (page_table[n].length > header_image.max_page_length)
      header_image.max_page_length = page_table[n].length;

  page_table[0].offset = header_image.data_offset;
  for (std::uint16_t n = 0; n + 1 < page_count; ++n)
    page_table[n + 1].offset = page_table[n].offset + page_table[n].length;

  // The page texts go in behind the index, copied by the kernel where it
  // can; the header, with the identification text, is written last: a help
  // file cut short by a kill or a crash is never taken for a whole one.
  if (!file_seek(output_file, HELP_HEADER_SIZE) ||
      !file_write(output_file, page_table.get(), PAGE_ENTRY_SIZE * page_count))
    return false;
  CopyResult copied = file_copy(output_file, header_image.data_offset, temp_file, 0, temp_length);
  if (copied == CopyResult::failed) return false;
  if (copied == CopyResult::unsupported) {  // by hand, through source_buffer, from where the index ended
    if (!file_seek(temp_file, 0)) return false;
    std::uint32_t left = temp_length;
    while (left > 0) {
      std::uint32_t piece = left > COPY_PIECE ? COPY_PIECE : left;
      if (!file_read(temp_file, source_buffer, piece) || !file_write(output_file, source_buffer, piece))
        return false;
      left -= piece;
    }
  }
  return file_seek(output_file, 0) && file_write(output_file, &header_image, HELP_HEADER_SIZE);
}

}  // namespace

bool compile_source() {
  run_state.source_space.reset(new (std::nothrow) std::uint8_t[SOURCE_SPACE_SIZE]);
  run_state.gather.reset(new (std::nothrow) std::uint8_t[TEMP_GATHER_SIZE]);
  if (!run_state.source_space || !run_state.gather) {
    report_error(ENOMEM);
    run_state.source_space.reset();
    run_state.gather.reset();
    return false;
  }
  // The rest of the driver's state has its start values from the run's
  // fresh RunState; load() places source_buffer and read_index.
  set_file_title_dest(header_image.file_title);
  remaining = source_length;
  chunked = remaining >= CHUNKED_SOURCE_LENGTH;

  bool complete = false;
  bool io_ok = load(chunked ? LOAD_LENGTH : remaining);
  while (io_ok) {
    // Stopped at the help file's limit of pages, not at the page table's
    // 2001 records (PAGE_TABLE_SIZE): more pages cannot be described.
    if (page_no >= MAX_HELP_PAGES) {
      std::printf("Problem: page %u is one too many (%u at most).\n", unsigned{page_no},
                  unsigned{MAX_HELP_PAGES});
      break;
    }
    PageResult result;
    if (!compile_one_page(&result)) {
      io_ok = false;
      break;
    }
    unsigned line = page_table[page_no].lines;
    if (result == PAGE_UNCLOSED) {
      std::printf("Problem: page %u   line %u\n", unsigned{page_no}, line);
      break;
    }
    if (result == PAGE_TOO_LONG) {
      std::printf("Problem: page %u is too long.\n", unsigned{page_no});
      break;
    }
    // Where the progress line stands is meant: when reading in loads it
    // comes before the zero-byte problem line of its page, when reading the
    // source whole that page gets the problem line alone. Users and scripts
    // that read the output see exactly this order.
    if (chunked)
      std::printf("Bytes Read: %lu   Page: %u\r", static_cast<unsigned long>(temp_length), unsigned{page_no});
    if (result == PAGE_NUL_BYTE) {
      std::printf("Problem: page %u   line %u has unknown code.\n", unsigned{page_no}, line);
      break;
    }
    if (!chunked)
      std::printf("Bytes Read: %lu   Page: %u\n", static_cast<unsigned long>(temp_length), unsigned{page_no});
    // The end of the source, in either mode: what is left is too short to be
    // a page.
    if (remaining < END_SLACK) {
      complete = true;
      break;
    }
    if (chunked && read_index > RELOAD_INDEX) {
      chunked = remaining >= LOAD_LENGTH;
      io_ok = load(chunked ? LOAD_LENGTH : remaining);
    }
    ++page_no;
  }

  // The page texts compiled are all in the temporary file before the run
  // goes on, also those of a failed compile.
  if (io_ok && !write_gathered()) complete = false;
  bool written = false;
  if (complete) {
    written = assemble_help_file();
    if (!written) {
      report_error(errno);
      // The pages of a help file that was not written are not numbered in
      // the header file either.
      header_image.page_count = 0;
      // A help file cut short is worse than none: leave it empty.
      if (!file_truncate(output_file)) report_error(errno);
    }
  }
  run_state.source_space.reset();
  run_state.gather.reset();
  source_buffer = page_buffer = nullptr;
  return written;
}

}  // namespace tqc
