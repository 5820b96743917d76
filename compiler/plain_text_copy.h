// The page compiler's fast path over plain text: characters and single
// blanks copied in blocks of sixteen (eight without vector instructions),
// with the line ends and style marks inside a block taken as their codes and
// each run of blanks as its space runs, without leaving the loop. The page
// compiler's rules for these bytes, in bulk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__) && !defined(TQ_PORTABLE_PAGE_COMPILER)
#define TQ_VECTOR_TEXT_BLOCKS 1
#include <emmintrin.h>
#endif

#include "format/help_format.h"
#include "format/source_markup.h"

namespace tqc::plain_text {

#if !defined(TQ_VECTOR_TEXT_BLOCKS)
inline constexpr std::uint64_t ONES = 0x0101010101010101u;
inline constexpr std::uint64_t HIGHS = 0x8080808080808080u;

inline std::uint64_t load8(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The high bit of each byte of w that is zero, exactly.
inline std::uint64_t zero_bytes(std::uint64_t w) { return ~(((w & ~HIGHS) + ~HIGHS) | w) & HIGHS; }

// Whether all eight bytes at p are characters or blanks that the page text
// takes as they are: 20h to 7Eh, no backslash, and no blank followed by a
// blank (p[8] included, so that the eighth byte is judged too).
inline bool plain_eight(const std::uint8_t* p) {
  std::uint64_t w = load8(p);
  bool outside = (((w - 0x20 * ONES) | (w + (0x7F - 0x7E) * ONES) | w) & HIGHS) != 0;
  if (outside || zero_bytes(w ^ (SRC_DIRECTIVE * ONES)) != 0) return false;
  return (zero_bytes(w ^ (' ' * ONES)) & zero_bytes(load8(p + 1) ^ (' ' * ONES))) == 0;
}

#endif

// A byte that stands for itself in the page text and starts nothing.
inline bool is_plain(std::uint8_t b) { return b > 0x20 && b < 0x7F && b != SRC_DIRECTIVE; }

#if defined(TQ_VECTOR_TEXT_BLOCKS)
// The bits set in m, which are few: a line feed or two in sixteen bytes.
inline unsigned bits_set(unsigned m) {
  unsigned count = 0;
  for (; m != 0; m &= m - 1) ++count;
  return count;
}
#endif

// The page text of a run of n blanks, n two or more: space run codes of at
// most 255 blanks each while three or more are left, then the one or two
// left as they are. space_run_length is its length; put_space_run writes it
// at out and returns that length.
inline std::size_t space_run_length(std::size_t n) {
  std::size_t length = 0;
  for (; n >= 3; n -= n < 255 ? n : 255) length += 2;
  return length + n;
}

inline std::size_t put_space_run(std::uint8_t* out, std::size_t n) {
  if (n <= 255) {  // the common run, two bytes whatever its length
    out[0] = n < 3 ? ' ' : PT_SPACE_RUN;
    out[1] = n < 3 ? ' ' : static_cast<std::uint8_t>(n);
    return 2;
  }
  std::size_t length = 0;
  for (; n >= 3; n -= n < 255 ? n : 255) {
    out[length++] = PT_SPACE_RUN;
    out[length++] = static_cast<std::uint8_t>(n < 255 ? n : 255);
  }
  for (; n > 0; --n) out[length++] = ' ';
  return length;
}

// What copy_plain took: the source bytes read and the page text bytes
// written for them.
struct CopiedRun {
  std::size_t read;
  std::size_t written;
};

// Copies to out the page text of the bytes from p on that need no rule of
// their own: p[0], which is one, and the characters, single blanks and runs
// of blanks after it, up to limit source bytes. A blank counts as single
// only when the byte after it, within limit, is no blank; a run is taken
// only when a byte other than a blank follows it within limit, so that a run
// that may go on past limit is left to the caller. Where a whole block of
// sixteen stays below the longest page text (length is the page text's
// length at out), its line ends and style marks are taken too, each as its
// page text code; lines counts the line ends. out has room for limit bytes;
// what it holds past what was written is of no meaning. The observer is
// told of the bytes copied one for one and of each run, at offsets from
// `from` in the source and from length in the page text.
// Inlined whatever its size: a call of its own costs the loop's constants
// at every stop and the registers that the caller's loop keeps.
template <class Observer>
[[gnu::always_inline]] inline CopiedRun copy_plain(const std::uint8_t* p, std::uint8_t* out,
                                                   std::size_t limit, std::size_t length, unsigned* lines,
                                                   Observer& observer, std::size_t from) {
  out[0] = p[0];
  std::size_t n = 1, o = 1;            // read and written
  std::size_t told_n = 0, told_o = 0;  // where the bytes not yet told of begin
  // A run of blanks from n on, the second at n + 1: taken when it ends
  // within limit, the bytes before it told of as copied.
  auto take_run = [&](std::size_t run_end) {
    if (n > told_n) observer.copied(from + told_n, length + told_o, n - told_n);
    std::size_t written = put_space_run(out + o, run_end - n);
    observer.written(from + n, run_end - n, length + o, written);
    o += written;
    n = told_n = run_end;
    told_o = o;
  };
#if defined(TQ_VECTOR_TEXT_BLOCKS)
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
  // Where the blanks from e on end, or limit.
  auto blanks_end = [&](std::size_t e) {
    // Most runs are short: byte by byte first, then by blocks.
    for (std::size_t most = e + 14 < limit ? e + 14 : limit; e < most; ++e)
      if (p[e] != ' ') return e;
    for (; e + 16 <= limit; e += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + e));
      unsigned others = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank))) ^ 0xFFFFu;
      if (others != 0) return e + static_cast<unsigned>(__builtin_ctz(others));
    }
    while (e < limit && p[e] == ' ') ++e;
    return e;
  };
  while (n + 16 < limit) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n + 1));
    __m128i in_range = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
    __m128i two_blanks = _mm_and_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(next, blank));
    __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, backslash), two_blanks);
    __m128i taken = _mm_andnot_si128(special, in_range);
    unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(taken));
    if (plain == 0xFFFFu) {  // the common block: characters and single blanks only
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), v);
      n += 16;
      o += 16;
      continue;
    }
    unsigned ends = 0;
    if (length + o + 16 <= MAX_PAGE_TEXT) {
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
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), v);
    unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(taken)) ^ 0xFFFFu;
    if (stops == 0) {
      *lines += bits_set(ends);
      n += 16;
      o += 16;
      continue;
    }
    unsigned k = static_cast<unsigned>(__builtin_ctz(stops));
    *lines += bits_set(ends & ((1u << k) - 1));
    n += k;
    o += k;
    if (p[n] != ' ') break;  // a byte with a rule of its own
    std::size_t run_end = blanks_end(n + 2);
    if (run_end >= limit) break;
    take_run(run_end);
  }
#else
  static_cast<void>(lines);
  for (;;) {
    while (n + 8 < limit && plain_eight(p + n)) {
      std::memcpy(out + o, p + n, 8);
      n += 8;
      o += 8;
    }
    // Byte by byte to the one that ended the blocks, among the next eight.
    while (n < limit && (is_plain(p[n]) || (p[n] == ' ' && n + 1 < limit && p[n + 1] != ' ')))
      out[o++] = p[n++];
    if (n + 1 >= limit || p[n] != ' ') break;  // a byte with a rule of its own, or the limit
    std::size_t run_end = n + 2;
    while (run_end < limit && p[run_end] == ' ') ++run_end;
    if (run_end >= limit) break;
    take_run(run_end);
  }
#endif
  while (n < limit) {
    std::uint8_t b = p[n];
    if (!is_plain(b) && !(b == ' ' && n + 1 < limit && p[n + 1] != ' ')) break;
    out[o++] = b;
    ++n;
  }
  if (n > told_n) observer.copied(from + told_n, length + told_o, n - told_n);
  return {n, o};
}

// The style table as one look-up from SRC_STYLE_FIRST on; 0 for the bytes
// between the marks that are dropped.
inline constexpr auto STYLE_OF_MARK = [] {
  std::array<std::uint8_t, SRC_STYLE_LAST - SRC_STYLE_FIRST + 1> codes{};
  for (int b = SRC_STYLE_FIRST; b <= SRC_STYLE_LAST; ++b) codes[b - SRC_STYLE_FIRST] = style_code_of_mark(b);
  return codes;
}();

}  // namespace tqc::plain_text
