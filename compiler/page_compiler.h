// The page compiler: one page of help source into one page text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "compiler/plain_text_copy.h"
#include "format/help_format.h"
#include "format/source_markup.h"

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

// A title up to its line end: a page title takes the literal escape; a file
// title drops the bytes from 7Fh on.
enum class TitleKind { page, file };

// What a PageCompiler tells its observer of each source byte it reads, as
// offsets in source_buffer ("from") and in page_buffer ("to"). This one does
// nothing, and costs nothing: an observer of one's own derives from it and
// hides the calls it wants.
struct PageObserver {
  // n source bytes from `from` stand one for one as the n page text bytes
  // from `to` (line ends and style marks among them as their codes).
  void copied(std::size_t /*from*/, std::size_t /*to*/, std::size_t /*n*/) {}
  // The source bytes [from, from + source_n) were changed into the page text
  // bytes [to, to + text_n): a space run, a line end or style code, a hyphen,
  // an escaped character, a doubled backslash.
  void written(std::size_t /*from*/, std::size_t /*source_n*/, std::size_t /*to*/, std::size_t /*text_n*/) {}
  // n source bytes from `from` leave nothing in the page text.
  void dropped(std::size_t /*from*/, std::size_t /*n*/) {}
  // A title directive that starts with its backslash at `from`; then each
  // byte 7Fh-FFh that a file title drops, each literal escape of n bytes
  // that a page title takes, where the rest of a word that did not fit is
  // skipped from, the byte that ended the title when one did, and the n
  // bytes of the whole directive.
  void title_begin(TitleKind /*kind*/, std::size_t /*from*/) {}
  void title_dropped(std::size_t /*at*/) {}
  void title_escape(std::size_t /*at*/, std::size_t /*n*/) {}
  void title_cut(std::size_t /*at*/) {}
  void title_ended(std::size_t /*at*/) {}
  void title(TitleKind /*kind*/, std::size_t /*from*/, std::size_t /*n*/) {}
  // The page ended: at the offending byte, at the form feed, or at the end of
  // the loaded bytes.
  void stopped(PageResult /*result*/, std::size_t /*at*/) {}
};

// The page compiler and what it reads and writes: the loaded source, whose
// buffer the compile driver owns, and the page text being built.
template <class Observer = PageObserver>
class PageCompiler {
 public:
  std::uint8_t* source_buffer = nullptr;  // the loaded source
  std::uint16_t loaded_length = 0;        // bytes of the last load in source_buffer
  std::uint16_t read_index = 0;           // next source byte to read
  bool load_end_reached = false;          // a read or look-ahead met the end of the load
  std::uint8_t* page_buffer = nullptr;    // PAGE_BUFFER_SIZE bytes for the page being compiled
  char* file_title_dest = nullptr;        // the file title's field, which \$ writes
  std::uint16_t page_length = 0;          // of the page being compiled
  std::uint16_t line_ends = 0;
  [[no_unique_address]] Observer observer;

  // Compiles the page that starts at read_index into page_buffer and fills
  // entry's length, lines and (for \#) title. The end of the loaded bytes
  // ends the page as a form feed would.
  PageResult compile_page(PageEntry* entry) {
    page_length = 0;
    line_ends = 0;
    return compile_rest_of_page(entry);
  }
  // The same from read_index on, behind the page_length bytes and line_ends
  // line ends already in page_buffer: for a reader that goes on past the
  // byte a page stopped at, having taken back its page end.
  PageResult compile_rest_of_page(PageEntry* entry);

  // Parts of compile_page, each reading from read_index on.
  // A title up to its line end into a field of longest characters and a
  // zero byte: 0 when a zero byte ended it, else 1.
  int parse_title(char* title, std::size_t longest, TitleKind kind);
  int parse_page_title(char* title) { return parse_title(title, MAX_PAGE_TITLE, TitleKind::page); }
  int parse_file_title() { return parse_title(file_title_dest, MAX_FILE_TITLE, TitleKind::file); }
  int translate_special(std::uint16_t offset);

 private:
  static constexpr int END_OF_DATA = -1;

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

  bool put_blanks();
  void put_text_run();
  int skip_rest_of_word();

  // Fills a title field after its n characters with zero bytes.
  static void clear_rest(char* field, std::size_t n, std::size_t size) {
    for (; n < size; ++n) field[n] = 0;
  }
};

// A blank has just been read. The count of a run is one byte, so a longer
// run is stored as runs of 255 with the remainder after them.
template <class Observer>
bool PageCompiler<Observer>::put_blanks() {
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

// The bulk of most pages, from read_index on, in one pass over local copies
// of the state: plain characters and single blanks (as they stand), runs of
// blanks, line ends and style marks, each exactly as the main loop of
// compile_page would take it.
// It stops before any other byte; before a blank that is the last byte
// loaded (the main loop looks past it); before a line end or style mark once
// the page text is at its longest, and where page_buffer is full (the main
// loop then finds the page too long).
template <class Observer>
void PageCompiler<Observer>::put_text_run() {
  using plain_text::copy_plain;
  using plain_text::is_plain;
  const std::uint8_t* src = source_buffer;
  std::uint8_t* out = page_buffer;
  std::size_t at = read_index, end = loaded_length, length = page_length;
  unsigned lines = line_ends;
  constexpr std::size_t full = PAGE_BUFFER_SIZE - 1;
  while (at < end) {
    std::uint8_t b = src[at];
    if (is_plain(b) || (b == ' ' && at + 1 < end && src[at + 1] != ' ')) {
      if (length >= full) break;
      plain_text::CopiedRun run =
          copy_plain(src + at, out + length, std::min(end - at, full - length), length, &lines, observer, at);
      at += run.read;
      length += run.written;
      continue;
    }
    if (b == ' ') {  // two or more that copy_plain left, as put_blanks takes them
      std::size_t run_end = at;
      while (run_end < end && src[run_end] == ' ') ++run_end;
      if (run_end == end) break;  // the main loop looks past the last loaded byte
      std::size_t run = run_end - at, needed = plain_text::space_run_length(run);
      if (length + needed > full) break;  // the main loop finds the page too long
      observer.written(at, run, length, needed);
      length += plain_text::put_space_run(out + length, run);
      at = run_end;
      continue;
    }
    std::uint8_t code = 0;
    if (is_source_line_end(b))
      code = PT_LINE_END;
    else if (b >= SRC_STYLE_FIRST && b <= SRC_STYLE_LAST)
      code = plain_text::STYLE_OF_MARK[b - SRC_STYLE_FIRST];
    if (code == 0 || length >= MAX_PAGE_TEXT) break;
    observer.written(at, 1, length, 1);
    out[length++] = code;
    if (code == PT_LINE_END) ++lines;
    ++at;
  }
  read_index = static_cast<std::uint16_t>(at);
  page_length = static_cast<std::uint16_t>(length);
  line_ends = static_cast<std::uint16_t>(lines);
}

// Skips the rest of a word that did not fit a title, up to and including the
// first byte of 20h or below: 0 when that byte is a zero byte, else 1.
template <class Observer>
int PageCompiler<Observer>::skip_rest_of_word() {
  observer.title_cut(read_index);
  for (;;) {
    int b = next_byte();
    if (b == END_OF_DATA) return 1;
    if (b <= 0x20) {
      observer.title_ended(read_index - 1U);
      return b == 0 ? 0 : 1;
    }
  }
}

template <class Observer>
int PageCompiler<Observer>::parse_title(char* title, std::size_t longest, TitleKind kind) {
  std::size_t n = 0;
  for (;;) {
    int b = next_byte();
    if (b == END_OF_DATA) {
      clear_rest(title, n, longest + 1);
      return 1;
    }
    if (b < 0x20) {
      observer.title_ended(read_index - 1U);
      if (b == 0) {
        title[n] = 0;
        return 0;
      }
      clear_rest(title, n, longest + 1);
      return 1;
    }
    if (kind == TitleKind::file) {
      if (b >= 0x7F) {  // a file title holds plain characters only
        observer.title_dropped(read_index - 1U);
        continue;
      }
    } else if (b == SRC_LITERAL) {  // the literal escape: the next byte is the character
      std::size_t escape_at = read_index - 1U;
      int g = next_byte();
      if (g == END_OF_DATA) {
        clear_rest(title, n, longest + 1);
        return 1;
      }
      next_byte();  // the closing byte of the escape, whatever it is
      observer.title_escape(escape_at, read_index - escape_at);
      b = g;
    }
    title[n++] = static_cast<char>(b);
    if (n == longest) {
      title[longest] = 0;
      return skip_rest_of_word();
    }
  }
}

template <class Observer>
int PageCompiler<Observer>::translate_special(std::uint16_t offset) {
  // compile_page has made the length test before calling, so offset is below
  // MAX_PAGE_TEXT and the three bytes at most fit page_buffer.
  int b = source_buffer[read_index - 1];
  if (b < SRC_STYLE_FIRST) return 0;
  if (b <= SRC_STYLE_LAST) {
    std::uint8_t code = style_code_of_mark(b);
    if (code != 0) page_buffer[offset] = code;
    return code != 0 ? 1 : 0;
  }
  if (b < SRC_FUNCTION_FIRST || b > SRC_FUNCTION_LAST) return 0;
  if (b == SRC_LITERAL) {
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

template <class Observer>
PageResult PageCompiler<Observer>::compile_rest_of_page(PageEntry* entry) {
  PageResult result = PAGE_COMPLETE;
  bool stopped = false;
  std::size_t at = read_index;  // where the byte being handled stands
  while (!stopped) {
    put_text_run();
    at = read_index;
    std::size_t was_length = page_length;
    int b = next_byte();
    // The length test, for every byte that the source table marks tested;
    // the end of the data is tested as the form feed it stands for.
    bool tested = b == END_OF_DATA || makes_length_test(b);
    if (tested && page_length >= MAX_PAGE_TEXT) {
      result = PAGE_TOO_LONG;
      break;
    }
    bool fits = true;
    if (b == END_OF_DATA) {
      result = PAGE_COMPLETE;
      stopped = true;
    } else if (b >= 0x7F) {
      if (b == SRC_HIGH_LINE_END) {
        fits = put_line_end();
      } else if (is_hyphen_code(b)) {
        if (b == SRC_HYPHEN)
          fits = put('-');
        else if (b != SRC_HYPHEN_NOTHING)
          fits = put('-') && put_line_end();
      } else {
        int written = translate_special(page_length);
        if (written < 0) {
          result = PAGE_UNCLOSED;
          stopped = true;
        } else {
          page_length = static_cast<std::uint16_t>(page_length + written);
        }
      }
    } else if (b == SRC_DIRECTIVE) {
      int next = peek_byte();
      if (next == SRC_PAGE_TITLE || next == SRC_FILE_TITLE) {
        ++read_index;
        TitleKind kind = next == SRC_PAGE_TITLE ? TitleKind::page : TitleKind::file;
        observer.title_begin(kind, at);
        int ended = kind == TitleKind::page ? parse_page_title(entry->title) : parse_file_title();
        observer.title(kind, at, read_index - at);
        if (ended == 0) {
          result = PAGE_NUL_BYTE;
          stopped = true;
          at = read_index - 1U;  // the zero byte
        }
        continue;
      } else {
        if (next == SRC_DIRECTIVE) ++read_index;
        fits = put(SRC_DIRECTIVE);
      }
    } else if (b > 0x20) {  // a plain character that put_text_run had no room for
      fits = put(static_cast<std::uint8_t>(b));
    } else if (b == 0x20) {
      fits = put_blanks();
    } else if (is_source_line_end(b)) {
      fits = put_line_end();
    } else if (b == SRC_FORM_FEED) {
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
    // What the byte came to, unless it ended the page.
    if (!stopped) {
      std::size_t source_n = read_index - at, text_n = page_length - was_length;
      if (text_n == 0)
        observer.dropped(at, source_n);
      else if (b > 0x20 && b < 0x7F && source_n == 1)
        observer.copied(at, was_length, 1);
      else
        observer.written(at, source_n, was_length, text_n);
    }
  }
  // At the offending byte of a page that stops early; at the form feed or
  // the end of the loaded bytes of one that completes.
  observer.stopped(result, at);
  page_buffer[page_length++] = PT_PAGE_END;
  entry->length = page_length;
  entry->lines = static_cast<std::uint16_t>(line_ends + 1);
  return result;
}

// The page compiler that tqc runs, with no observer, for the compile
// driver: out of line and of C linkage, so that a test can wrap the calls
// at the link.
extern "C" PageResult tqc_compile_page(PageCompiler<>* compiler, PageEntry* entry);

}  // namespace tqc
