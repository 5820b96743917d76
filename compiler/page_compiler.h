// The page compiler: one page of help source into one page text.
#pragma once

#include <cstdint>

#include "compiler/run_state.h"
#include "format/help_format.h"

namespace tqc {

// The results of compile_page, with the values they have always had.
enum class PageResult : int {
  PAGE_COMPLETE = 1,  // the page ended at a form feed (or the end of the data)
  PAGE_NUL_BYTE = 0,  // a zero byte was met
  PAGE_UNCLOSED = -1,
  PAGE_TOO_LONG = -2,
};
using enum PageResult;

inline constexpr std::size_t SOURCE_BUFFER_SIZE = 65500;
inline constexpr std::size_t PAGE_BUFFER_SIZE = 20040;
inline constexpr int HIDDEN_STRETCH_REACH = 42;

// The page compiler's part of the run's state (run_state.h): the loaded
// source, whose buffer the compile driver owns, and the page text.
extern std::uint8_t*& source_buffer;
extern std::uint16_t& loaded_length;  // bytes of the last load in source_buffer
extern std::uint16_t& read_index;     // next source byte to read
extern bool& load_end_reached;        // a read or look-ahead met the end of the load
extern std::uint8_t*& page_buffer;    // PAGE_BUFFER_SIZE bytes

// Whether plain text is taken 32 bytes at a time where the processor can
// (else 16, or 8 without vector instructions): on where it can at start; a
// test turns it off to try the narrower blocks.
extern bool wide_text_blocks;

void set_file_title_dest(char* file_title);

// Compiles the page that starts at read_index into page_buffer and fills
// entry's length, lines and (for \#) title. The end of the loaded bytes ends
// the page as a form feed would.
PageResult compile_page(PageEntry* entry);

// Parts of compile_page, each reading from read_index on.
// A title up to its line end into a field of longest characters and a zero
// byte: 0 when a zero byte ended it, else 1. A page title takes the literal
// escape; a file title drops the bytes from 7Fh on.
enum class TitleKind { page, file };
int parse_title(char* title, std::size_t longest, TitleKind kind);
int parse_page_title(char* title);  // into the page's record
int parse_file_title();             // into set_file_title_dest's field
int translate_special(std::uint16_t offset);

}  // namespace tqc
