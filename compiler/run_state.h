// The state of one run of the compiler, in one object that the run owns and
// passes to the routines that use it: the top level's names and files and
// the page table, the compile driver's loads and gathered page texts, and
// the page compiler with its view of the loaded source and of the page it
// builds. Each member's start value is written here once; each run begins
// with a fresh object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "compiler/file_io.h"
#include "compiler/page_compiler.h"
#include "format/help_format.h"

namespace tqc {

struct RunState {
  // The top level (tqc.cpp).
  std::string input_name;
  std::string output_name;
  std::string header_name;
  std::string header_head;  // the header's head line, made before the compile
  bool header_wanted = false;
  File input_file;
  File temp_file;
  File output_file;
  std::unique_ptr<PageEntry[]> page_table;  // PAGE_TABLE_SIZE records while a compile runs
  std::uint32_t source_length = 0;

  // The compile driver (compile_driver.cpp).
  HelpHeader header_image{};
  std::uint16_t page_start = 0;
  std::uint16_t page_no = 0;
  std::uint32_t source_pos = 0;
  std::uint32_t remaining = 0;
  std::uint32_t temp_length = 0;
  bool chunked = false;
  // The source read ahead: READ_AHEAD + SOURCE_BUFFER_SIZE bytes while a
  // compile runs, holding ahead_length source bytes from offset ahead_start;
  // source_buffer stands in it at each load.
  std::unique_ptr<std::uint8_t[]> source_space;
  std::uint32_t ahead_start = 0;
  std::uint32_t ahead_length = 0;
  // Page texts not yet written: TEMP_GATHER_SIZE bytes and a page's room.
  std::unique_ptr<std::uint8_t[]> gather;
  std::size_t gathered = 0;

  // The page compiler (page_compiler.h), which reads the loaded source from
  // its source_buffer and writes each page into its page_buffer.
  PageCompiler<> page_compiler;
};

}  // namespace tqc
