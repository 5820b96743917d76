#include "compiler/page_compiler.h"

#include <cstring>

namespace tqc {

std::uint8_t* source_buffer = nullptr;
std::uint16_t loaded_length = 0;
std::uint16_t read_index = 0;
bool load_end_reached = false;
std::uint8_t* page_buffer = nullptr;

namespace {

char* file_title_dest = nullptr;

// Per page.
std::uint16_t page_length;
std::uint16_t line_ends;

constexpr std::uint8_t style_marks[6] = {0x92, 0x93, 0x94, 0x95, 0x9D, 0x9C};
constexpr std::uint8_t style_codes[6] = {PT_LINK1_ON,  PT_LINK1_OFF, PT_LINK2_ON,
                                         PT_LINK2_OFF, PT_EMPH_ON,   PT_EMPH_OFF};

constexpr int END_OF_DATA = -1;

int next_byte() {
  if (read_index >= loaded_length) {
    load_end_reached = true;
    return END_OF_DATA;
  }
  return source_buffer[read_index++];
}

int peek_byte() {
  if (read_index >= loaded_length) {
    load_end_reached = true;
    return END_OF_DATA;
  }
  return source_buffer[read_index];
}

// Appends to the page text. The last byte of page_buffer is kept for the
// closing page end, so false means the page is too long.
bool put(std::uint8_t b) {
  if (page_length >= PAGE_BUFFER_SIZE - 1) return false;
  page_buffer[page_length++] = b;
  return true;
}

bool put_line_end() {
  if (!put(PT_LINE_END)) return false;
  ++line_ends;
  return true;
}

// A blank has just been read. The count of a run is one byte, so a longer
// run is stored as runs of 255 with the remainder after them.
bool put_blanks() {
  unsigned run = 1;
  while (peek_byte() == ' ') {
    ++read_index;
    ++run;
  }
  while (run >= 3) {
    unsigned part = run > 255 ? 255 : run;
    // A run is begun only when its count fits too: the page end that closes
    // a page that is too long must not take the count's place.
    if (page_length + 2u > PAGE_BUFFER_SIZE - 1) return false;
    put(PT_SPACE_RUN);
    put(static_cast<std::uint8_t>(part));
    run -= part;
  }
  for (; run > 0; --run)
    if (!put(' ')) return false;
  return true;
}

constexpr std::uint64_t ONES = 0x0101010101010101u;
constexpr std::uint64_t HIGHS = 0x8080808080808080u;

std::uint64_t load8(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The high bit of each byte of w that is zero, exactly.
std::uint64_t zero_bytes(std::uint64_t w) { return ~(((w & ~HIGHS) + ~HIGHS) | w) & HIGHS; }

// Whether all eight bytes at p are characters or blanks that the page text
// takes as they are: 20h to 7Eh, no backslash, and no blank followed by a
// blank (p[8] included, so that the eighth byte is judged too).
bool plain_eight(const std::uint8_t* p) {
  std::uint64_t w = load8(p);
  bool outside = (((w - 0x20 * ONES) | (w + (0x7F - 0x7E) * ONES) | w) & HIGHS) != 0;
  if (outside || zero_bytes(w ^ ('\\' * ONES)) != 0) return false;
  return (zero_bytes(w ^ (' ' * ONES)) & zero_bytes(load8(p + 1) ^ (' ' * ONES))) == 0;
}

// A byte that stands for itself in the page text and starts nothing.
bool is_plain(std::uint8_t b) { return b > 0x20 && b < 0x7F && b != '\\'; }

// The plain character just read and the plain characters and single blanks
// that follow it go into the page text in one copy, the bulk of most pages.
// The scan stops before any byte that needs a decision of its own, and
// before the last loaded byte after a blank, which the slow path looks past.
bool put_plain_run() {
  std::size_t first = read_index - 1u;
  std::size_t room = PAGE_BUFFER_SIZE - 1u - page_length;
  if (room == 0) return false;
  std::size_t limit = loaded_length - first;
  if (limit > room) limit = room;
  const std::uint8_t* from = source_buffer + first;
  std::size_t n = 1;
  while (n + 8 < limit && plain_eight(from + n)) n += 8;
  while (n < limit) {
    std::uint8_t b = from[n];
    if (is_plain(b) || (b == ' ' && n + 1 < limit && from[n + 1] != ' '))
      ++n;
    else
      break;
  }
  std::memcpy(page_buffer + page_length, from, n);
  page_length = static_cast<std::uint16_t>(page_length + n);
  read_index = static_cast<std::uint16_t>(first + n);
  return true;
}

// Fills a title field after its n characters with zero bytes.
void clear_rest(char* field, std::size_t n, std::size_t size) {
  for (; n < size; ++n) field[n] = 0;
}

// Skips the rest of a word that did not fit a title, up to and including the
// first byte of 20h or below: 0 when that byte is a zero byte, else 1.
int skip_rest_of_word() {
  for (;;) {
    int b = next_byte();
    if (b == END_OF_DATA) return 1;
    if (b <= 0x20) return b == 0 ? 0 : 1;
  }
}

}  // namespace

void set_file_title_dest(char* file_title) { file_title_dest = file_title; }

int parse_page_title(char* title) {
  std::size_t n = 0;
  for (;;) {
    int b = next_byte();
    if (b == END_OF_DATA) {
      clear_rest(title, n, MAX_PAGE_TITLE + 1);
      return 1;
    }
    if (b < 0x20) {
      if (b == 0) {
        title[n] = 0;
        return 0;
      }
      clear_rest(title, n, MAX_PAGE_TITLE + 1);
      return 1;
    }
    if (b == 0xE1) {  // the literal escape: the next byte is the character
      int g = next_byte();
      if (g == END_OF_DATA) {
        clear_rest(title, n, MAX_PAGE_TITLE + 1);
        return 1;
      }
      next_byte();  // the closing byte of the escape, whatever it is
      b = g;
    }
    title[n++] = static_cast<char>(b);
    if (n == MAX_PAGE_TITLE) {
      title[MAX_PAGE_TITLE] = 0;
      return skip_rest_of_word();
    }
  }
}

int parse_file_title() {
  char* title = file_title_dest;
  std::size_t n = 0;
  for (;;) {
    int b = next_byte();
    if (b == END_OF_DATA) {
      clear_rest(title, n, MAX_FILE_TITLE + 1);
      return 1;
    }
    if (b < 0x20) {
      if (b == 0) {
        title[n] = 0;
        return 0;
      }
      clear_rest(title, n, MAX_FILE_TITLE + 1);
      return 1;
    }
    if (b >= 0x7F) continue;  // a file title holds plain characters only
    title[n++] = static_cast<char>(b);
    if (n == MAX_FILE_TITLE) {
      title[MAX_FILE_TITLE] = 0;
      return skip_rest_of_word();
    }
  }
}

int translate_special(std::uint16_t offset) {
  // compile_page has made the length test before calling, so offset is below
  // MAX_PAGE_TEXT and the three bytes at most fit page_buffer.
  int b = source_buffer[read_index - 1];
  if (b < 0x92) return 0;
  if (b <= 0x9D) {
    for (int place = 0; place < 6; ++place) {
      if (style_marks[place] == b) {
        page_buffer[offset] = style_codes[place];
        return 1;
      }
    }
    return 0;
  }
  if (b < 0xC0 || b > 0xF8) return 0;
  if (b == 0xE1) {
    int g = next_byte();
    if (g == END_OF_DATA) return 0;
    next_byte();  // the closing byte of the escape, whatever it is
    if (g >= 0x20) {
      page_buffer[offset] = static_cast<std::uint8_t>(g);
      return 1;
    }
    page_buffer[offset] = PT_GLYPH;
    page_buffer[offset + 1] = static_cast<std::uint8_t>(g);
    page_buffer[offset + 2] = PT_GLYPH;
    return 3;
  }
  // A multi-byte function code: dropped whole up to the same byte again.
  for (int i = 0; i < HIDDEN_STRETCH_REACH; ++i) {
    int c = next_byte();
    if (c == END_OF_DATA) return -1;
    if (c == b) return 0;
  }
  return -1;
}

int compile_page(PageEntry* entry) {
  page_length = 0;
  line_ends = 0;
  int result = PAGE_COMPLETE;
  bool stopped = false;
  while (!stopped) {
    int b = next_byte();
    // The length test, for every byte that the source table marks tested;
    // the end of the data is tested as the form feed it stands for.
    bool tested = b == END_OF_DATA || b < 0x20 || (b >= 0x7F && b != 0x8C && !(b >= 0xA9 && b <= 0xAE));
    if (tested && page_length >= MAX_PAGE_TEXT) {
      result = PAGE_TOO_LONG;
      break;
    }
    bool fits = true;
    if (b == END_OF_DATA) {
      result = PAGE_COMPLETE;
      stopped = true;
    } else if (b >= 0x7F) {
      switch (b) {
        case 0x8C:
          fits = put_line_end();
          break;
        case 0xA9:
          fits = put('-');
          break;
        case 0xAA:
        case 0xAB:
        case 0xAD:
        case 0xAE:
          fits = put('-') && put_line_end();
          break;
        case 0xAC:
          break;
        default: {
          int written = translate_special(page_length);
          if (written < 0) {
            result = PAGE_UNCLOSED;
            stopped = true;
          } else {
            page_length = static_cast<std::uint16_t>(page_length + written);
          }
        }
      }
    } else if (b == '\\') {
      int next = peek_byte();
      if (next == '#') {
        ++read_index;
        if (parse_page_title(entry->title) == 0) {
          result = PAGE_NUL_BYTE;
          stopped = true;
        }
      } else if (next == '$') {
        ++read_index;
        if (parse_file_title() == 0) {
          result = PAGE_NUL_BYTE;
          stopped = true;
        }
      } else {
        if (next == '\\') ++read_index;
        fits = put('\\');
      }
    } else if (b > 0x20) {
      fits = put_plain_run();
    } else if (b == 0x20) {
      fits = put_blanks();
    } else if (b == 0x0A || b == 0x0B || b == 0x0D) {
      fits = put_line_end();
    } else if (b == 0x0C) {
      result = PAGE_COMPLETE;
      stopped = true;
    } else if (b == 0x00) {
      result = PAGE_NUL_BYTE;
      stopped = true;
    }
    if (!fits) {
      result = PAGE_TOO_LONG;
      stopped = true;
    }
  }
  page_buffer[page_length++] = PT_PAGE_END;
  entry->length = page_length;
  entry->lines = static_cast<std::uint16_t>(line_ends + 1);
  return result;
}

}  // namespace tqc
