// Terminal input bytes to BIOS key words and mouse reports.
//
// Understands the key sequences of xterm (normal and application cursor
// mode, with its modifier parameters), VT220, rxvt, the Linux console and
// tmux, UTF-8 text, and xterm mouse reports (SGR and legacy). A sequence
// that is complete but unknown is dropped whole; a sequence split over
// several reads is held until its end arrives. Terminal strings (OSC, DCS,
// SOS, PM, APC: Esc ] P X ^ _, ended by BEL or Esc \) are dropped whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/terminal/mouse_decoder.h"

namespace platform {

// How long a lone Esc (or the start of a sequence) waits for the rest
// before it counts as typed by itself.
inline constexpr int ESC_WAIT_MS = 40;

struct DecodedInput {
  bool is_mouse;
  std::uint16_t key_word;  // scan code high, ASCII low (when not a mouse report)
  MouseReport mouse;
};

inline constexpr std::size_t KEY_SEQUENCE_MAX = 32;
// A terminal string longer than this is taken as one that never ends: it is
// dropped, and the bytes after it count as typed again.
inline constexpr std::size_t TERMINAL_STRING_MAX = 4096;

enum class DecoderState : std::uint8_t {
  GROUND,
  ESCAPE,          // after Esc
  ESCAPE_ESCAPE,   // after two Esc (rxvt's Alt+ prefix, or Esc typed twice)
  CSI,             // after Esc [
  SS3,             // after Esc O
  LINUX_FUNCTION,  // after Esc [ [
  LEGACY_MOUSE,    // after Esc [ M, collecting three bytes
  UTF8,            // inside a multi-byte character
  STRING,          // inside a terminal string, after Esc ] P X ^ or _
  STRING_ESCAPE,   // after Esc inside a terminal string
};

struct KeyDecoder {
  DecoderState state;
  bool alt;                             // the sequence or character came after an extra Esc
  bool overflow;                        // the sequence grew past KEY_SEQUENCE_MAX: drop it at its end
  std::uint8_t held[KEY_SEQUENCE_MAX];  // parameter and intermediate bytes so far
  std::size_t held_length;
  int utf8_needed;
  char32_t utf8_value;
  std::uint8_t string_introducer;  // the byte after Esc that began the string
  std::size_t string_length;       // the string's bytes so far
};

void key_decoder_reset(KeyDecoder& decoder);

// Decodes bytes, appending what they complete to out.
void key_decoder_feed(KeyDecoder& decoder, const std::uint8_t* bytes, std::size_t count,
                      std::vector<DecodedInput>& out);

// True while the decoder holds an unfinished sequence (a lone Esc too)
// that the wait for the rest may end. A terminal string whose first byte
// has come in waits for its end however long that takes (its pieces may
// come far apart), up to TERMINAL_STRING_MAX bytes: it is not pending.
bool key_decoder_pending(const KeyDecoder& decoder);

// The wait for the rest ran out: a lone Esc becomes the Esc key, Esc [ and
// Esc O become Alt+[ and Alt+O, the introducer of a terminal string with
// nothing after it (Esc ] P X ^ _) Alt with that key, an Esc inside a string
// ends it, and anything else unfinished is dropped.
void key_decoder_timeout(KeyDecoder& decoder, std::vector<DecodedInput>& out);

// The BIOS key word of a character typed by itself (ASCII 00h-7Fh), or 0
// when the PC has no such key.
std::uint16_t key_word_of_byte(std::uint8_t byte);

}  // namespace platform
