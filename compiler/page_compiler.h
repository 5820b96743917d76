// The page compiler: one page of help source into one page text.
#pragma once

#include <cstdint>

#include "format/help_format.h"

namespace tqc {

inline constexpr int PAGE_COMPLETE = 1;
inline constexpr int PAGE_NUL_BYTE = 0;
inline constexpr int PAGE_UNCLOSED = -1;
inline constexpr int PAGE_TOO_LONG = -2;

inline constexpr std::size_t SOURCE_BUFFER_SIZE = 65500;
inline constexpr std::size_t PAGE_BUFFER_SIZE = 20040;
inline constexpr int HIDDEN_STRETCH_REACH = 42;

// The loaded source, owned by the compile driver.
extern std::uint8_t* source_buffer;
extern std::uint16_t loaded_length;  // bytes of the last load in source_buffer
extern std::uint16_t read_index;     // next source byte to read
extern bool load_end_reached;        // a read or look-ahead met the end of the load
extern std::uint8_t* page_buffer;    // PAGE_BUFFER_SIZE bytes

// Whether plain text is taken 32 bytes at a time where the processor can
// (else 16, or 8 without vector instructions): on where it can at start; a
// test turns it off to try the narrower blocks.
extern bool wide_text_blocks;

void set_file_title_dest(char* file_title);

// Compiles the page that starts at read_index into page_buffer and fills
// entry's length, lines and (for \#) title. The end of the loaded bytes ends
// the page as a form feed would. Returns one of the PAGE_* results.
int compile_page(PageEntry* entry);

// Parts of compile_page, each reading from read_index on.
int parse_page_title(char* title);
int parse_file_title();
int translate_special(std::uint16_t offset);

}  // namespace tqc
