// The page compiler's fast path over plain text: runs of characters and
// single blanks copied in blocks of sixteen (eight without vector
// instructions), with the line ends and style marks inside a block taken as
// their codes. The page compiler's rules for these bytes, in bulk.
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

// Copies to out the bytes from p on that the page text takes as they stand:
// p[0], which is one, and the characters and single blanks after it, up to
// limit; returns how many. A blank counts only when the byte after it,
// within limit, is no blank. Where a whole block of sixteen stays below the
// longest page text (length is the page text's length at p), its line ends
// and style marks are taken too, each as its page text code; lines counts
// the line ends. out has room for limit bytes; what it holds past the count
// is of no meaning.
inline std::size_t copy_plain(const std::uint8_t* p, std::uint8_t* out, std::size_t limit, std::size_t length,
                              unsigned* lines) {
  out[0] = p[0];
  std::size_t n = 1;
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
inline constexpr auto STYLE_OF_MARK = [] {
  std::array<std::uint8_t, SRC_STYLE_LAST - SRC_STYLE_FIRST + 1> codes{};
  for (int b = SRC_STYLE_FIRST; b <= SRC_STYLE_LAST; ++b) codes[b - SRC_STYLE_FIRST] = style_code_of_mark(b);
  return codes;
}();

}  // namespace tqc::plain_text
