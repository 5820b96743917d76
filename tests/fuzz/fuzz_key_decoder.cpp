// The terminal's key decoder on arbitrary byte streams, split at arbitrary
// points.
//
// The first input byte chooses one of two checks; the next four seed the
// split points.
//   Raw streams (first byte even): the rest is fed as it stands, once whole
//   and once in pieces; without a timeout in between, where the reads are
//   split must not change what comes out. Then it is fed again with the
//   Esc wait running out at some of the split points, which must not crash.
//   Built streams (first byte odd): the rest describes a stream of pieces,
//   each a typed character, a complete escape sequence of the ECMA-48 form
//   (known or not), a UTF-8 character, a terminal string (OSC, DCS, SOS, PM
//   or APC with any body, ended by BEL or Esc \), or a sequence from the
//   table below. Every character must come out as its own key, every
//   sequence as at most one key or mouse report (exactly one for the
//   table's), every string as nothing, in order, and nothing else: a byte of
//   a sequence never comes out as a key. At the end nothing may be left
//   pending.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "tests/fuzz/fuzz_support.h"

using namespace platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<DecodedInput> feed_split(const Bytes& stream, std::uint32_t seed, bool with_timeouts) {
  KeyDecoder decoder;
  key_decoder_reset(decoder);
  std::vector<DecodedInput> out;
  std::minstd_rand split(seed | 1);
  std::size_t at = 0;
  while (at < stream.size()) {
    std::size_t n = 1 + split() % 8;
    if (n > stream.size() - at) n = stream.size() - at;
    key_decoder_feed(decoder, stream.data() + at, n, out);
    at += n;
    if (with_timeouts && split() % 4 == 0) key_decoder_timeout(decoder, out);
  }
  return out;
}

std::vector<DecodedInput> feed_whole(const Bytes& stream, KeyDecoder& decoder) {
  key_decoder_reset(decoder);
  std::vector<DecodedInput> out;
  key_decoder_feed(decoder, stream.data(), stream.size(), out);
  return out;
}

bool same(const DecodedInput& a, const DecodedInput& b) {
  if (a.is_mouse != b.is_mouse) return false;
  if (!a.is_mouse) return a.key_word == b.key_word;
  return a.mouse.code == b.mouse.code && a.mouse.x == b.mouse.x && a.mouse.y == b.mouse.y &&
         a.mouse.release == b.mouse.release;
}

std::string describe(const std::vector<DecodedInput>& out) {
  std::string s;
  char item[48];
  for (const DecodedInput& d : out) {
    if (d.is_mouse)
      std::snprintf(item, sizeof item, " mouse(%d,%d,%d,%c)", d.mouse.code, d.mouse.x, d.mouse.y,
                    d.mouse.release ? 'r' : 'p');
    else
      std::snprintf(item, sizeof item, " %04X", d.key_word);
    s += item;
  }
  return s;
}

std::string hex(const Bytes& bytes) {
  std::string s;
  char b[4];
  for (std::uint8_t x : bytes) {
    std::snprintf(b, sizeof b, " %02X", x);
    s += b;
  }
  return s;
}

// ---- built streams

enum class PieceKind { Character, Sequence, Utf8, Known, String };

struct Piece {
  PieceKind kind;
  Bytes bytes;
  std::uint16_t key_word = 0;  // Character and Known keys: what must come out
  bool mouse = false;          // Known: a mouse report must come out
};

struct KnownSequence {
  const char* bytes;
  std::uint16_t key_word;  // 0: a mouse report
};

// The forms that look like something else halfway: the Linux console's
// F1-F5, the legacy mouse report with any three bytes, rxvt's Alt+ prefix,
// and SGR mouse reports.
const KnownSequence known_sequences[] = {
    {"\x1b[[A", 0x3B00},   {"\x1b[[E", 0x3F00},   {"\x1b\x1b[11~", 0x6800}, {"\x1b\x1bOP", 0x6800},
    {"\x1b[1;3P", 0x6800}, {"\x1b[5;5~", 0x8400}, {"\x1b[6^", 0x7600},      {"\x1bOP", 0x3B00},
    {"\x1b[21~", 0x4400},  {"\x1b[<0;10;5M", 0},  {"\x1b[<2;200;90m", 0},   {"\x1b[<35;1;1M", 0},
};

Bytes build_stream(InputBytes& in, std::vector<Piece>& pieces) {
  Bytes stream;
  while (in.remaining() > 0 && pieces.size() < 200) {
    Piece p;
    switch (in.in_range(0, 5)) {
      case 0:
      case 1: {  // a typed character: any byte but Esc and those from 80h up
        std::uint8_t b = in.in_range(0x00, 0x7F);
        if (b == 0x1B) b = 'e';
        p.kind = PieceKind::Character;
        p.bytes = {b};
        p.key_word = key_word_of_byte(b);
        break;
      }
      case 2: {  // Esc [ or Esc O, parameters, intermediates, a final byte
        bool csi = in.flag();
        p.kind = PieceKind::Sequence;
        p.bytes = {0x1B, static_cast<std::uint8_t>(csi ? '[' : 'O')};
        int params = in.in_range(0, 40);
        for (int i = 0; i < params; ++i) p.bytes.push_back(in.in_range(0x30, 0x3F));
        int intermediates = csi ? in.in_range(0, 2) : 0;
        for (int i = 0; i < intermediates; ++i) {
          std::uint8_t b = in.in_range(0x20, 0x2F);
          // "$" after a parameter ends rxvt's shifted keys: a final there.
          p.bytes.push_back(b == '$' ? '#' : b);
        }
        std::uint8_t final_byte = in.in_range(0x40, 0x7E);
        bool bare = p.bytes.size() == 2;
        // Esc [ [ and Esc [ M begin longer forms; Esc O M is the keypad's
        // Enter, which comes out as Enter.
        if ((csi && bare && (final_byte == '[' || final_byte == 'M')) || (!csi && final_byte == 'M'))
          final_byte = '~';
        p.bytes.push_back(final_byte);
        break;
      }
      case 3: {  // a UTF-8 character from 80h up
        char32_t c = in.in_range(0x80, 0x10FFFF);
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xE9;
        p.kind = PieceKind::Utf8;
        if (c < 0x800) {
          p.bytes = {static_cast<std::uint8_t>(0xC0 | c >> 6), static_cast<std::uint8_t>(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
          p.bytes = {static_cast<std::uint8_t>(0xE0 | c >> 12),
                     static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)),
                     static_cast<std::uint8_t>(0x80 | (c & 0x3F))};
        } else {
          p.bytes = {static_cast<std::uint8_t>(0xF0 | c >> 18),
                     static_cast<std::uint8_t>(0x80 | (c >> 12 & 0x3F)),
                     static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)),
                     static_cast<std::uint8_t>(0x80 | (c & 0x3F))};
        }
        break;
      }
      case 4: {  // a terminal string: its body any bytes but BEL and Esc
        static const std::uint8_t introducers[] = {']', 'P', 'X', '^', '_'};
        p.kind = PieceKind::String;
        p.bytes = {0x1B, introducers[in.in_range(0, 4)]};
        std::size_t length = in.flag() ? in.in_range(0, 40) : in.in_range(0, TERMINAL_STRING_MAX);
        for (std::size_t i = 0; i < length; ++i) {
          std::uint8_t b = in.byte();
          p.bytes.push_back(b == 0x07 || b == 0x1B ? 'x' : b);
        }
        if (in.flag())
          p.bytes.push_back(0x07);
        else
          p.bytes.insert(p.bytes.end(), {0x1B, '\\'});
        break;
      }
      default: {
        const KnownSequence& k = known_sequences[in.in_range(0, std::size(known_sequences) - 1)];
        p.kind = PieceKind::Known;
        for (const char* c = k.bytes; *c; ++c) p.bytes.push_back(static_cast<std::uint8_t>(*c));
        if (k.key_word == 0) {
          p.mouse = true;
        } else {
          p.key_word = k.key_word;
        }
        // The legacy mouse report: Esc [ M and any three bytes.
        if (in.flag()) {
          p.bytes = {0x1B, '[', 'M'};
          for (int i = 0; i < 3; ++i) p.bytes.push_back(in.byte());
          p.mouse = true;
          p.key_word = 0;
        }
        break;
      }
    }
    stream.insert(stream.end(), p.bytes.begin(), p.bytes.end());
    pieces.push_back(std::move(p));
  }
  return stream;
}

// Whether the outputs from index o on can be what pieces from index p on
// give; memo holds the answers found.
bool matches(const std::vector<Piece>& pieces, const std::vector<DecodedInput>& out, std::size_t p,
             std::size_t o, std::vector<signed char>& memo) {
  if (p == pieces.size()) return o == out.size();
  signed char& m = memo[p * (out.size() + 1) + o];
  if (m >= 0) return m;
  const Piece& piece = pieces[p];
  bool ok = false;
  bool has = o < out.size();
  switch (piece.kind) {
    case PieceKind::Character:
      if (piece.key_word == 0)
        ok = matches(pieces, out, p + 1, o, memo);
      else
        ok = has && !out[o].is_mouse && out[o].key_word == piece.key_word &&
             matches(pieces, out, p + 1, o + 1, memo);
      break;
    case PieceKind::Known:
      ok = has && out[o].is_mouse == piece.mouse && (piece.mouse || out[o].key_word == piece.key_word) &&
           matches(pieces, out, p + 1, o + 1, memo);
      break;
    case PieceKind::Sequence:
      // Nothing, or one key with ASCII 0 (a function key) or a mouse report.
      ok = matches(pieces, out, p + 1, o, memo) ||
           (has && (out[o].is_mouse || (out[o].key_word & 0xFF) == 0) &&
            matches(pieces, out, p + 1, o + 1, memo));
      break;
    case PieceKind::String:
      ok = matches(pieces, out, p + 1, o, memo);
      break;
    case PieceKind::Utf8:
      // Nothing, or the character's code page 437 byte with scan code 0.
      ok = matches(pieces, out, p + 1, o, memo) ||
           (has && !out[o].is_mouse && (out[o].key_word >> 8) == 0 && (out[o].key_word & 0xFF) >= 0x80 &&
            matches(pieces, out, p + 1, o + 1, memo));
      break;
  }
  m = ok ? 1 : 0;
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputBytes in(data, size);
  bool built = in.flag();
  std::uint32_t seed = 0;
  for (int i = 0; i < 4; ++i) seed = seed << 8 | in.byte();

  std::vector<Piece> pieces;
  Bytes stream;
  if (built) {
    stream = build_stream(in, pieces);
  } else {
    std::size_t from = size - in.remaining();
    stream.assign(data + from, data + size);
  }

  KeyDecoder whole_decoder;
  std::vector<DecodedInput> whole = feed_whole(stream, whole_decoder);
  std::vector<DecodedInput> split = feed_split(stream, seed, false);
  bool equal = whole.size() == split.size();
  for (std::size_t i = 0; equal && i < whole.size(); ++i) equal = same(whole[i], split[i]);
  if (!equal)
    finding("split reads change the keys:\n  stream" + hex(stream) + "\n  whole " + describe(whole) +
            "\n  split " + describe(split));
  feed_split(stream, seed, true);

  if (built) {
    std::vector<signed char> memo((pieces.size() + 1) * (whole.size() + 1), -1);
    if (!matches(pieces, whole, 0, 0, memo))
      finding("the keys do not match the pieces typed (a loose byte?):\n  stream" + hex(stream) +
              "\n  keys  " + describe(whole));
    if (key_decoder_pending(whole_decoder))
      finding("complete pieces left the decoder pending:\n  stream" + hex(stream));
  }
  return 0;
}
