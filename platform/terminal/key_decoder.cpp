#include "platform/terminal/key_decoder.h"

#include "format/cp437.h"
#include "platform/pc_keys.h"

namespace platform {

namespace {

constexpr std::uint8_t ESC = 0x1B;

// The keys that come as sequences, with their BIOS words alone and with
// Shift, Ctrl and Alt.
enum Key {
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  HOME,
  UP,
  PGUP,
  LEFT,
  RIGHT,
  END,
  DOWN,
  PGDN,
  INS,
  DEL,
  KEY_COUNT
};

struct KeyWords {
  std::uint16_t plain, shift, ctrl, alt;
};

// The keys with Shift, Ctrl and Alt as the BIOS gives them (a key without
// a word of its own with Shift gives its plain word).
constexpr KeyWords KEY_WORDS[KEY_COUNT] = {
    {bios_key::F1, 0x5400, 0x5E00, bios_key::ALT_F1},
    {bios_key::F2, 0x5500, 0x5F00, 0x6900},
    {bios_key::F3, 0x5600, 0x6000, 0x6A00},
    {bios_key::F4, 0x5700, 0x6100, 0x6B00},
    {bios_key::F5, 0x5800, 0x6200, 0x6C00},
    {bios_key::F6, 0x5900, 0x6300, 0x6D00},
    {bios_key::F7, 0x5A00, 0x6400, 0x6E00},
    {bios_key::F8, 0x5B00, 0x6500, 0x6F00},
    {bios_key::F9, 0x5C00, 0x6600, 0x7000},
    {bios_key::F10, 0x5D00, 0x6700, 0x7100},
    {key_word(scan_code::F11, 0), 0x8700, 0x8900, 0x8B00},
    {key_word(scan_code::F12, 0), 0x8800, 0x8A00, 0x8C00},
    {bios_key::HOME, bios_key::HOME, 0x7700, 0x9700},
    {bios_key::UP, bios_key::UP, 0x8D00, 0x9800},
    {bios_key::PGUP, bios_key::PGUP, bios_key::CTRL_PGUP, 0x9900},
    {bios_key::LEFT, bios_key::LEFT, 0x7300, 0x9B00},
    {bios_key::RIGHT, bios_key::RIGHT, 0x7400, 0x9D00},
    {bios_key::END, bios_key::END, 0x7500, 0x9F00},
    {bios_key::DOWN, bios_key::DOWN, 0x9100, 0xA000},
    {bios_key::PGDN, bios_key::PGDN, bios_key::CTRL_PGDN, 0xA100},
    {bios_key::INSERT, bios_key::INSERT, 0x9200, 0xA200},
    {bios_key::DELETE, bios_key::DELETE, 0x9300, 0xA300},
};

constexpr int MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4, MOD_META = 8;

std::uint16_t modified_key_word(Key key, int modifiers) {
  const KeyWords& w = KEY_WORDS[key];
  if (modifiers & (MOD_ALT | MOD_META)) return w.alt;
  if (modifiers & MOD_CTRL) return w.ctrl;
  if (modifiers & MOD_SHIFT) return w.shift;
  return w.plain;
}

// xterm's modifier parameter m stands for the bits m - 1.
int modifier_bits(int parameter) { return parameter >= 2 ? parameter - 1 : 0; }

// The numbers n of the tilde sequences "CSI n ~" (VT220 Find and Select,
// rxvt's 7 and 8 are Home and End).
struct TildeKey {
  int number;
  Key key;
};
constexpr TildeKey TILDE_KEYS[] = {
    {1, HOME}, {7, HOME}, {2, INS}, {3, DEL}, {4, END}, {8, END}, {5, PGUP}, {6, PGDN}, {11, F1},  {12, F2},
    {13, F3},  {14, F4},  {15, F5}, {17, F6}, {18, F7}, {19, F8}, {20, F9},  {21, F10}, {23, F11}, {24, F12},
};

// The final bytes of "CSI 1;m X" and "SS3 X".
struct LetterKey {
  char final_byte;
  Key key;
};
constexpr LetterKey LETTER_KEYS[] = {
    {'A', UP},  {'B', DOWN}, {'C', RIGHT}, {'D', LEFT}, {'H', HOME},
    {'F', END}, {'P', F1},   {'Q', F2},    {'R', F3},   {'S', F4},
};

bool tilde_key(int n, Key* key) {
  for (const TildeKey& t : TILDE_KEYS)
    if (t.number == n) return *key = t.key, true;
  return false;
}

bool letter_key(char final_byte, Key* key) {
  for (const LetterKey& l : LETTER_KEYS)
    if (l.final_byte == final_byte) return *key = l.key, true;
  return false;
}

// Up to two decimal parameters separated by ';'; an empty one counts as
// absent (0). False for anything else ("?", ">", a third parameter).
bool parse_parameters(const std::uint8_t* bytes, std::size_t length, int* p1, int* p2) {
  int values[2] = {0, 0};
  int index = 0;
  for (std::size_t i = 0; i < length; ++i) {
    std::uint8_t b = bytes[i];
    if (b == ';') {
      if (++index > 1) return false;
    } else if (b >= '0' && b <= '9') {
      if (values[index] > 1000) return false;
      values[index] = values[index] * 10 + (b - '0');
    } else {
      return false;
    }
  }
  *p1 = values[0];
  *p2 = values[1];
  return true;
}

void emit_key(std::vector<DecodedInput>& out, std::uint16_t key_word) {
  if (key_word != 0) out.push_back(DecodedInput{false, key_word, MouseReport{}});
}

// Alt with a character: the letter's scan code and ASCII 0, as the BIOS
// gives it; the digit row has scan codes of its own with Alt.
std::uint16_t alt_key_word(std::uint8_t byte) {
  switch (byte) {
    case 0x08:
    case 0x7F:
      return bios_key::ALT_BACKSPACE;
    case 0x09:
      return bios_key::ALT_TAB;
    case 0x0D:
      return bios_key::ALT_ENTER;
    case ' ':
      return bios_key::SPACE;  // the BIOS gives Alt+Space as Space
    default:
      break;
  }
  if (byte < 0x20 || byte >= 0x7F) return 0;
  std::uint8_t scan = scan_code_of_char(static_cast<char>(byte));
  if (scan >= 0x02 && scan <= 0x0D) return key_word(static_cast<std::uint8_t>(scan + 0x76), 0);
  return key_word(scan, 0);
}

void finish_csi(KeyDecoder& d, std::uint8_t final_byte, std::vector<DecodedInput>& out) {
  const std::uint8_t* params = d.held;
  std::size_t length = d.held_length;
  int extra = d.alt ? MOD_ALT : 0;
  if (d.overflow) return;
  if (length > 0 && params[0] == '<') {
    MouseReport report;
    if (mouse_parse_sgr(reinterpret_cast<const char*>(params + 1), length - 1, static_cast<char>(final_byte),
                        &report))
      out.push_back(DecodedInput{true, 0, report});
    return;
  }
  int p1 = 0, p2 = 0;
  if (!parse_parameters(params, length, &p1, &p2)) return;
  Key key;
  switch (final_byte) {
    case '~':
      if (tilde_key(p1, &key)) emit_key(out, modified_key_word(key, modifier_bits(p2) | extra));
      return;
    case '^':  // rxvt: Ctrl
    case '$':  // rxvt: Shift
    case '@':  // rxvt: Ctrl+Shift
      if (p2 == 0 && tilde_key(p1, &key)) {
        int mods = final_byte == '^' ? MOD_CTRL : final_byte == '$' ? MOD_SHIFT : MOD_CTRL | MOD_SHIFT;
        emit_key(out, modified_key_word(key, mods | extra));
      }
      return;
    case 'Z':
      if (p1 == 0 && p2 == 0) emit_key(out, bios_key::SHIFT_TAB);
      return;
    default:
      break;
  }
  if (p1 > 1) return;
  if (letter_key(static_cast<char>(final_byte), &key)) {
    // Without parameters F1-F4 come as SS3, never as "CSI P".
    if (key >= F1 && key <= F4 && p2 == 0) return;
    emit_key(out, modified_key_word(key, modifier_bits(p2) | extra));
  }
}

void finish_ss3(KeyDecoder& d, std::uint8_t final_byte, std::vector<DecodedInput>& out) {
  if (d.overflow) return;
  int p1 = 0, p2 = 0;
  if (!parse_parameters(d.held, d.held_length, &p1, &p2)) return;
  // Old xterms put the modifier as the only parameter: "SS3 5 P".
  int mods = modifier_bits(p2 != 0 ? p2 : p1) | (d.alt ? MOD_ALT : 0);
  if (final_byte == 'M') {  // the keypad's Enter
    emit_key(out, mods & (MOD_ALT | MOD_META) ? bios_key::ALT_ENTER : bios_key::ENTER);
    return;
  }
  Key key;
  if (letter_key(static_cast<char>(final_byte), &key)) emit_key(out, modified_key_word(key, mods));
}

void hold(KeyDecoder& d, std::uint8_t byte) {
  if (d.held_length < KEY_SEQUENCE_MAX)
    d.held[d.held_length++] = byte;
  else
    d.overflow = true;
}

void to_ground(KeyDecoder& d) {
  d.state = DecoderState::GROUND;
  d.alt = false;
  d.overflow = false;
  d.held_length = 0;
}

void start_utf8(KeyDecoder& d, std::uint8_t byte, bool alt) {
  to_ground(d);
  if (byte >= 0xC2 && byte <= 0xDF) {
    d.utf8_needed = 1;
    d.utf8_value = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    d.utf8_needed = 2;
    d.utf8_value = byte & 0x0F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    d.utf8_needed = 3;
    d.utf8_value = byte & 0x07;
  } else {
    return;  // a stray continuation byte or an invalid lead: dropped
  }
  d.state = DecoderState::UTF8;
  d.alt = alt;
}

void ground(KeyDecoder& d, std::uint8_t byte, std::vector<DecodedInput>& out) {
  if (byte == ESC) {
    d.state = DecoderState::ESCAPE;
  } else if (byte >= 0x80) {
    start_utf8(d, byte, false);
  } else {
    emit_key(out, key_word_of_byte(byte));
  }
}

void step(KeyDecoder& d, std::uint8_t byte, std::vector<DecodedInput>& out);

// A byte that cannot continue the sequence: the sequence is dropped and
// the byte starts afresh.
void break_sequence(KeyDecoder& d, std::uint8_t byte, std::vector<DecodedInput>& out) {
  to_ground(d);
  step(d, byte, out);
}

// The bytes after Esc that begin a terminal string: OSC, DCS, SOS, PM, APC.
bool string_introducer(std::uint8_t byte) {
  return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

constexpr std::uint8_t BEL = 0x07;

void step(KeyDecoder& d, std::uint8_t byte, std::vector<DecodedInput>& out) {
  switch (d.state) {
    case DecoderState::GROUND:
      ground(d, byte, out);
      return;
    case DecoderState::ESCAPE:
      if (byte == '[') {
        d.state = DecoderState::CSI;
      } else if (byte == 'O') {
        d.state = DecoderState::SS3;
      } else if (byte == ESC) {
        d.state = DecoderState::ESCAPE_ESCAPE;
      } else if (string_introducer(byte)) {
        d.state = DecoderState::STRING;
        d.string_introducer = byte;
        d.string_length = 0;
      } else if (byte >= 0x80) {
        start_utf8(d, byte, true);
      } else {
        emit_key(out, alt_key_word(byte));
        to_ground(d);
      }
      return;
    case DecoderState::ESCAPE_ESCAPE:
      if (byte == '[' || byte == 'O') {
        d.state = byte == '[' ? DecoderState::CSI : DecoderState::SS3;
        d.alt = true;
      } else {
        // Esc typed twice, then something else.
        emit_key(out, bios_key::ESC);
        d.state = DecoderState::ESCAPE;
        step(d, byte, out);
      }
      return;
    case DecoderState::CSI:
      if (byte == '[' && d.held_length == 0 && !d.alt) {
        d.state = DecoderState::LINUX_FUNCTION;
      } else if (byte == 'M' && d.held_length == 0) {
        d.state = DecoderState::LEGACY_MOUSE;
      } else if (byte >= 0x30 && byte <= 0x3F) {
        hold(d, byte);
      } else if (byte == '$' && d.held_length > 0 && d.held[0] >= '0' && d.held[0] <= '9') {
        // rxvt ends its shifted keys with '$', which would otherwise be
        // an intermediate byte.
        finish_csi(d, byte, out);
        to_ground(d);
      } else if (byte >= 0x20 && byte <= 0x2F) {
        hold(d, byte);
      } else if (byte >= 0x40 && byte <= 0x7E) {
        finish_csi(d, byte, out);
        to_ground(d);
      } else {
        break_sequence(d, byte, out);
      }
      return;
    case DecoderState::SS3:
      if (byte >= 0x30 && byte <= 0x3F) {
        hold(d, byte);
      } else if (byte >= 0x40 && byte <= 0x7E) {
        finish_ss3(d, byte, out);
        to_ground(d);
      } else {
        break_sequence(d, byte, out);
      }
      return;
    case DecoderState::LINUX_FUNCTION:
      if (byte >= 'A' && byte <= 'E') {
        emit_key(out, KEY_WORDS[F1 + (byte - 'A')].plain);
        to_ground(d);
      } else if (byte >= 0x40 && byte <= 0x7E) {
        to_ground(d);
      } else {
        break_sequence(d, byte, out);
      }
      return;
    case DecoderState::LEGACY_MOUSE:
      d.held[d.held_length++] = byte;
      if (d.held_length == 3) {
        out.push_back(DecodedInput{true, 0, mouse_report_from_legacy(d.held[0], d.held[1], d.held[2])});
        to_ground(d);
      }
      return;
    case DecoderState::STRING:
      if (byte == BEL) {
        to_ground(d);
      } else if (byte == ESC) {
        d.state = DecoderState::STRING_ESCAPE;
      } else if (++d.string_length > TERMINAL_STRING_MAX) {
        to_ground(d);  // no end in sight: what follows is typed again
      }
      return;
    case DecoderState::STRING_ESCAPE:
      // Esc \ ends the string; an Esc before anything else ends it too and
      // begins a sequence of its own.
      to_ground(d);
      if (byte != '\\') {
        d.state = DecoderState::ESCAPE;
        step(d, byte, out);
      }
      return;
    case DecoderState::UTF8:
      if ((byte & 0xC0) != 0x80) {
        break_sequence(d, byte, out);
        return;
      }
      d.utf8_value = d.utf8_value << 6 | (byte & 0x3F);
      if (--d.utf8_needed == 0) {
        int ch = cp437_from_code_point(d.utf8_value);
        // Alt with a character beyond ASCII has no key word on the PC, and
        // an overlong form of an ASCII character is no character at all.
        if (ch >= 0 && !d.alt && d.utf8_value >= 0x80)
          emit_key(out, key_word(0, static_cast<std::uint8_t>(ch)));
        to_ground(d);
      }
      return;
  }
}

}  // namespace

std::uint16_t key_word_of_byte(std::uint8_t byte) {
  switch (byte) {
    case 0x00:
      return key_word(scan_code_of_char('2'), 0);  // Ctrl+2 (Ctrl+Space)
    case 0x08:
    case 0x7F:
      return bios_key::BACKSPACE;  // whichever the terminal sends
    case 0x09:
      return bios_key::TAB;
    case 0x0A:
      return key_word(scan_code_of_char('j'), byte);  // Ctrl+J, not Enter
    case 0x0D:
      return bios_key::ENTER;
    case 0x1B:
      return bios_key::ESC;
    // The other control characters with keys of their own: Ctrl with \ ] 6 -.
    case 0x1C:
      return key_word(scan_code_of_char('\\'), byte);
    case 0x1D:
      return key_word(scan_code_of_char(']'), byte);
    case 0x1E:
      return key_word(scan_code_of_char('6'), byte);
    case 0x1F:
      return key_word(scan_code_of_char('-'), byte);
    default:
      break;
  }
  if (byte >= 0x01 && byte <= 0x1A)
    return key_word(scan_code_of_char(static_cast<char>('a' + byte - 1)), byte);
  if (byte >= 0x20 && byte < 0x7F) return key_word(scan_code_of_char(static_cast<char>(byte)), byte);
  return 0;
}

void key_decoder_reset(KeyDecoder& decoder) { decoder = KeyDecoder{}; }

void key_decoder_feed(KeyDecoder& decoder, const std::uint8_t* bytes, std::size_t count,
                      std::vector<DecodedInput>& out) {
  for (std::size_t i = 0; i < count; ++i) step(decoder, bytes[i], out);
}

bool key_decoder_pending(const KeyDecoder& decoder) {
  if (decoder.state == DecoderState::STRING) return decoder.string_length == 0;
  return decoder.state != DecoderState::GROUND;
}

void key_decoder_timeout(KeyDecoder& d, std::vector<DecodedInput>& out) {
  switch (d.state) {
    case DecoderState::ESCAPE:
      emit_key(out, bios_key::ESC);
      break;
    case DecoderState::ESCAPE_ESCAPE:
      emit_key(out, bios_key::ESC);
      emit_key(out, bios_key::ESC);
      break;
    case DecoderState::CSI:
      if (d.held_length == 0 && !d.alt) emit_key(out, alt_key_word('['));
      break;
    case DecoderState::SS3:
      if (d.held_length == 0 && !d.alt) emit_key(out, alt_key_word('O'));
      break;
    case DecoderState::STRING:
      // Nothing came after the introducer: it was typed with Alt.
      if (d.string_length == 0) emit_key(out, alt_key_word(d.string_introducer));
      break;
    default:
      break;
  }
  to_ground(d);
}

}  // namespace platform
