#include "compiler/page_compiler.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Blocks of 32 bytes are chosen at run time on x86-64, where the compiler can
// build them for AVX2 beside the rest.
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define TQ_WIDE_TEXT_BLOCKS 1
#include <immintrin.h>
#endif

#include "format/source_markup.h"

namespace tqc {

#if defined(TQ_WIDE_TEXT_BLOCKS)
bool wide_text_blocks = __builtin_cpu_supports("avx2");
#else
bool wide_text_blocks = false;
#endif

std::uint8_t*& source_buffer = run_state.source_buffer;
std::uint16_t& loaded_length = run_state.loaded_length;
std::uint16_t& read_index = run_state.read_index;
bool& load_end_reached = run_state.load_end_reached;
std::uint8_t*& page_buffer = run_state.page_buffer;

namespace {

char*& file_title_dest = run_state.file_title_dest;
std::uint16_t& page_length = run_state.page_length;  // of the page being compiled
std::uint16_t& line_ends = run_state.line_ends;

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

#if !defined(__SSE2__)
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
  if (outside || zero_bytes(w ^ (SRC_DIRECTIVE * ONES)) != 0) return false;
  return (zero_bytes(w ^ (' ' * ONES)) & zero_bytes(load8(p + 1) ^ (' ' * ONES))) == 0;
}

#endif

// A byte that stands for itself in the page text and starts nothing.
bool is_plain(std::uint8_t b) { return b > 0x20 && b < 0x7F && b != SRC_DIRECTIVE; }

#if defined(__SSE2__)
// The bits set in m, which are few: a line feed or two in sixteen bytes.
unsigned bits_set(unsigned m) {
  unsigned count = 0;
  for (; m != 0; m &= m - 1) ++count;
  return count;
}
#endif

#if defined(TQ_WIDE_TEXT_BLOCKS)
// Where the processor has AVX2: the blocks of copy_plain thirty-two bytes
// at a time, under the same rules, from *at on. true when a byte that ends
// the run was met (*at is then the count); false when fewer than 33 bytes
// are left before limit (*at is where the blocks of sixteen go on).
__attribute__((target("avx2"))) bool copy_plain_wide(const std::uint8_t* p, std::uint8_t* out,
                                                     std::size_t limit, std::size_t length, unsigned* lines,
                                                     std::size_t* at) {
  const __m256i below = _mm256_set1_epi8(0x1F), above = _mm256_set1_epi8(0x7F);
  const __m256i backslash = _mm256_set1_epi8(SRC_DIRECTIVE), blank = _mm256_set1_epi8(' ');
  const __m256i line_feed = _mm256_set1_epi8(SRC_LINE_FEED),
                vertical_tab = _mm256_set1_epi8(SRC_VERTICAL_TAB);
  const __m256i carriage_return = _mm256_set1_epi8(SRC_CARRIAGE_RETURN);
  const __m256i first_link_mark = _mm256_set1_epi8(static_cast<char>(SRC_LINK1_ON)),
                three = _mm256_set1_epi8(3);
  const __m256i link_code_shift = _mm256_set1_epi8(static_cast<char>(SRC_LINK1_ON - PT_LINK1_ON));
  const __m256i emph_on_mark = _mm256_set1_epi8(static_cast<char>(SRC_EMPH_ON)),
                emph_on = _mm256_set1_epi8(PT_EMPH_ON);
  const __m256i emph_off_mark = _mm256_set1_epi8(static_cast<char>(SRC_EMPH_OFF));
  const __m256i emph_off = _mm256_set1_epi8(PT_EMPH_OFF);
  std::size_t n = *at;
  while (n + 32 < limit) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n));
    __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n + 1));
    __m256i in_range = _mm256_and_si256(_mm256_cmpgt_epi8(v, below), _mm256_cmpgt_epi8(above, v));
    __m256i two_blanks = _mm256_and_si256(_mm256_cmpeq_epi8(v, blank), _mm256_cmpeq_epi8(next, blank));
    __m256i special = _mm256_or_si256(_mm256_cmpeq_epi8(v, backslash), two_blanks);
    __m256i taken = _mm256_andnot_si256(special, in_range);
    if (static_cast<unsigned>(_mm256_movemask_epi8(taken)) == 0xFFFFFFFFu) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n), v);
      n += 32;
      continue;
    }
    unsigned ends = 0;
    if (length + n + 32 <= MAX_PAGE_TEXT) {
      __m256i line_end = _mm256_or_si256(
          _mm256_cmpeq_epi8(v, line_feed),
          _mm256_or_si256(_mm256_cmpeq_epi8(v, vertical_tab), _mm256_cmpeq_epi8(v, carriage_return)));
      __m256i from_first = _mm256_sub_epi8(v, first_link_mark);
      __m256i link = _mm256_cmpeq_epi8(_mm256_min_epu8(from_first, three), from_first);  // 92h to 95h
      __m256i on = _mm256_cmpeq_epi8(v, emph_on_mark), off = _mm256_cmpeq_epi8(v, emph_off_mark);
      v = _mm256_blendv_epi8(v, line_feed, line_end);
      v = _mm256_blendv_epi8(v, _mm256_sub_epi8(v, link_code_shift), link);
      v = _mm256_blendv_epi8(_mm256_blendv_epi8(v, emph_off, off), emph_on, on);
      ends = static_cast<unsigned>(_mm256_movemask_epi8(line_end));
      taken =
          _mm256_or_si256(taken, _mm256_or_si256(_mm256_or_si256(line_end, link), _mm256_or_si256(on, off)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n), v);
    unsigned stops = ~static_cast<unsigned>(_mm256_movemask_epi8(taken));
    if (stops != 0) {
      unsigned k = static_cast<unsigned>(__builtin_ctz(stops));
      *lines += bits_set(ends & ((1u << k) - 1));
      *at = n + k;
      return true;
    }
    *lines += bits_set(ends);
    n += 32;
  }
  *at = n;
  return false;
}

#endif

// Copies to out the bytes from p on that the page text takes as they stand:
// p[0], which is one, and the characters and single blanks after it, up to
// limit; returns how many. A blank counts only when the byte after it,
// within limit, is no blank. Where a whole block of sixteen stays below the
// longest page text (length is the page text's length at p), its line ends
// and style marks are taken too, each as its page text code; lines counts
// the line ends. out has room for limit bytes; what it holds past the count
// is of no meaning.
std::size_t copy_plain(const std::uint8_t* p, std::uint8_t* out, std::size_t limit, std::size_t length,
                       unsigned* lines) {
  out[0] = p[0];
  std::size_t n = 1;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the first byte of a block that is none of
  // these ends the run. The byte after the block is read for its last
  // blank, so the block stays before the last byte.
  const __m128i below = _mm_set1_epi8(0x1F), above = _mm_set1_epi8(0x7F);
  const __m128i backslash = _mm_set1_epi8(SRC_DIRECTIVE), blank = _mm_set1_epi8(' ');
  const __m128i line_feed = _mm_set1_epi8(SRC_LINE_FEED), vertical_tab = _mm_set1_epi8(SRC_VERTICAL_TAB);
  const __m128i carriage_return = _mm_set1_epi8(SRC_CARRIAGE_RETURN);
  const __m128i first_link_mark = _mm_set1_epi8(static_cast<char>(SRC_LINK1_ON)), three = _mm_set1_epi8(3);
  const __m128i link_code_shift = _mm_set1_epi8(static_cast<char>(SRC_LINK1_ON - PT_LINK1_ON));
  const __m128i emph_on_mark = _mm_set1_epi8(static_cast<char>(SRC_EMPH_ON)),
                emph_on = _mm_set1_epi8(PT_EMPH_ON);
  const __m128i emph_off_mark = _mm_set1_epi8(static_cast<char>(SRC_EMPH_OFF)),
                emph_off = _mm_set1_epi8(PT_EMPH_OFF);
  auto select = [](__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  };
#if defined(TQ_WIDE_TEXT_BLOCKS)
  if (wide_text_blocks && copy_plain_wide(p, out, limit, length, lines, &n)) return n;
#endif
  while (n + 16 < limit) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n + 1));
    __m128i in_range = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
    __m128i two_blanks = _mm_and_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(next, blank));
    __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, backslash), two_blanks);
    __m128i taken = _mm_andnot_si128(special, in_range);
    unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(taken));
    if (plain == 0xFFFFu) {  // the common block: characters and single blanks only
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), v);
      n += 16;
      continue;
    }
    unsigned ends = 0;
    if (length + n + 16 <= MAX_PAGE_TEXT) {
      // Line ends and style marks are tested bytes: below the longest page
      // text each is taken as its code.
      __m128i line_end =
          _mm_or_si128(_mm_cmpeq_epi8(v, line_feed),
                       _mm_or_si128(_mm_cmpeq_epi8(v, vertical_tab), _mm_cmpeq_epi8(v, carriage_return)));
      __m128i from_first = _mm_sub_epi8(v, first_link_mark);
      __m128i link = _mm_cmpeq_epi8(_mm_min_epu8(from_first, three), from_first);  // 92h to 95h
      __m128i on = _mm_cmpeq_epi8(v, emph_on_mark), off = _mm_cmpeq_epi8(v, emph_off_mark);
      v = select(line_end, line_feed, v);
      v = select(link, _mm_sub_epi8(v, link_code_shift), v);
      v = select(on, emph_on, select(off, emph_off, v));
      ends = static_cast<unsigned>(_mm_movemask_epi8(line_end));
      taken = _mm_or_si128(taken, _mm_or_si128(_mm_or_si128(line_end, link), _mm_or_si128(on, off)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), v);
    unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(taken)) ^ 0xFFFFu;
    if (stops != 0) {
      unsigned k = static_cast<unsigned>(__builtin_ctz(stops));
      *lines += bits_set(ends & ((1u << k) - 1));
      return n + k;
    }
    *lines += bits_set(ends);
    n += 16;
  }
#else
  static_cast<void>(length);
  static_cast<void>(lines);
  while (n + 8 < limit && plain_eight(p + n)) {
    std::memcpy(out + n, p + n, 8);
    n += 8;
  }
#endif
  while (n < limit) {
    std::uint8_t b = p[n];
    if (!is_plain(b) && !(b == ' ' && n + 1 < limit && p[n + 1] != ' ')) break;
    out[n++] = b;
  }
  return n;
}

// The style table as one look-up from SRC_STYLE_FIRST on; 0 for the bytes
// between the marks that are dropped.
constexpr auto STYLE_OF_MARK = [] {
  std::array<std::uint8_t, SRC_STYLE_LAST - SRC_STYLE_FIRST + 1> codes{};
  for (int b = SRC_STYLE_FIRST; b <= SRC_STYLE_LAST; ++b) codes[b - SRC_STYLE_FIRST] = style_code_of_mark(b);
  return codes;
}();

// The bulk of most pages, from read_index on, in one pass over local copies
// of the state: plain characters and single blanks (as they stand), runs of
// blanks, line ends and style marks, each exactly as the main loop below
// would take it.
// It stops before any other byte; before a blank that is the last byte
// loaded (the main loop looks past it); before a line end or style mark once
// the page text is at its longest, and where page_buffer is full (the main
// loop then finds the page too long).
void put_text_run() {
  const std::uint8_t* src = source_buffer;
  std::uint8_t* out = page_buffer;
  std::size_t at = read_index, end = loaded_length, length = page_length;
  unsigned lines = line_ends;
  constexpr std::size_t full = PAGE_BUFFER_SIZE - 1;
  while (at < end) {
    std::uint8_t b = src[at];
    if (is_plain(b) || (b == ' ' && at + 1 < end && src[at + 1] != ' ')) {
      if (length >= full) break;
      std::size_t n = copy_plain(src + at, out + length, std::min(end - at, full - length), length, &lines);
      at += n;
      length += n;
      continue;
    }
    if (b == ' ') {  // two or more, as put_blanks takes them
      std::size_t run_end = at;
      while (run_end < end && src[run_end] == ' ') ++run_end;
      if (run_end == end) break;  // the main loop looks past the last loaded byte
      std::size_t run = run_end - at, needed = 0, left = run;
      for (; left >= 3; left -= std::min<std::size_t>(left, 255)) needed += 2;
      needed += left;
      if (length + needed > full) break;  // the main loop finds the page too long
      for (; run >= 3; run -= std::min<std::size_t>(run, 255)) {
        out[length++] = PT_SPACE_RUN;
        out[length++] = static_cast<std::uint8_t>(std::min<std::size_t>(run, 255));
      }
      for (; run > 0; --run) out[length++] = ' ';
      at = run_end;
      continue;
    }
    std::uint8_t code = 0;
    if (is_source_line_end(b))
      code = PT_LINE_END;
    else if (b >= SRC_STYLE_FIRST && b <= SRC_STYLE_LAST)
      code = STYLE_OF_MARK[b - SRC_STYLE_FIRST];
    if (code == 0 || length >= MAX_PAGE_TEXT) break;
    out[length++] = code;
    if (code == PT_LINE_END) ++lines;
    ++at;
  }
  read_index = static_cast<std::uint16_t>(at);
  page_length = static_cast<std::uint16_t>(length);
  line_ends = static_cast<std::uint16_t>(lines);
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

int parse_title(char* title, std::size_t longest, TitleKind kind) {
  std::size_t n = 0;
  for (;;) {
    int b = next_byte();
    if (b == END_OF_DATA) {
      clear_rest(title, n, longest + 1);
      return 1;
    }
    if (b < 0x20) {
      if (b == 0) {
        title[n] = 0;
        return 0;
      }
      clear_rest(title, n, longest + 1);
      return 1;
    }
    if (kind == TitleKind::file) {
      if (b >= 0x7F) continue;      // a file title holds plain characters only
    } else if (b == SRC_LITERAL) {  // the literal escape: the next byte is the character
      int g = next_byte();
      if (g == END_OF_DATA) {
        clear_rest(title, n, longest + 1);
        return 1;
      }
      next_byte();  // the closing byte of the escape, whatever it is
      b = g;
    }
    title[n++] = static_cast<char>(b);
    if (n == longest) {
      title[longest] = 0;
      return skip_rest_of_word();
    }
  }
}

int parse_page_title(char* title) { return parse_title(title, MAX_PAGE_TITLE, TitleKind::page); }

int parse_file_title() { return parse_title(file_title_dest, MAX_FILE_TITLE, TitleKind::file); }

int translate_special(std::uint16_t offset) {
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

PageResult compile_page(PageEntry* entry) {
  page_length = 0;
  line_ends = 0;
  PageResult result = PAGE_COMPLETE;
  bool stopped = false;
  while (!stopped) {
    put_text_run();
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
      if (next == SRC_PAGE_TITLE) {
        ++read_index;
        if (parse_page_title(entry->title) == 0) {
          result = PAGE_NUL_BYTE;
          stopped = true;
        }
      } else if (next == SRC_FILE_TITLE) {
        ++read_index;
        if (parse_file_title() == 0) {
          result = PAGE_NUL_BYTE;
          stopped = true;
        }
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
  }
  page_buffer[page_length++] = PT_PAGE_END;
  entry->length = page_length;
  entry->lines = static_cast<std::uint16_t>(line_ends + 1);
  return result;
}

}  // namespace tqc
