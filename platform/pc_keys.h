// The PC keyboard's codes, named, in their three forms: the scan code of a
// key; the key word that INT 16h gives for it (scan code high, ASCII code
// low); and the key code that the input layer makes of a key word (the
// ASCII code, or 256 plus the scan code when the ASCII code is 0).
#pragma once

#include <cstdint>

namespace platform {

// The scan code is widened to int before the shift, so no bits are lost: scan code 0x1C with ASCII
// 0x0D gives 0x1C0D.
constexpr std::uint16_t key_word(std::uint8_t scan, std::uint8_t ascii) {
  return static_cast<std::uint16_t>(scan << 8 | ascii);
}

// 0x1C0D has an ASCII code and gives 0x0D; 0x3B00 has none and gives 256 + 0x3B = 0x13B. Results
// below 256 are thus ASCII codes and the others come from scan codes, so the two kinds cannot
// collide. The scan code is dropped when there is an ASCII code, so keys that share one cannot be
// told apart afterwards.
constexpr std::uint16_t key_code_of_word(std::uint16_t word) {
  std::uint16_t ascii = word & 0xFF;
  return ascii != 0 ? ascii : static_cast<std::uint16_t>(256 + (word >> 8));
}

// The scan code of a character 20h-7Eh on the US keyboard, shifted or not
// (the same key gives both); 0 for any other.
constexpr std::uint8_t scan_code_of_char(char c) {
  // Each row's keys without and with Shift, the scan codes counting up from
  // the row's first key.
  struct KeyRow {
    // The same place in both strings is the same key, so the two must stay equally long: the
    // search below stops at the zero byte of this one only.
    const char* plain;
    const char* shifted;
    std::uint8_t first_scan;
  };
  // The numbers skipped between rows belong to keys without a printable character, such as
  // Backspace (0x0E) and Tab (0x0F) between the first two rows. A key put in the middle of a
  // string would shift the scan codes of all keys after it.
  constexpr KeyRow rows[] = {
      {"1234567890-=", "!@#$%^&*()_+", 0x02},
      {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
  };
  // The space bar lies in none of the rows, and gives a space with Shift as well.
  if (c == ' ') return 0x39;
  // 'D' is at place 2 of the row that starts at 0x1E, so it gives 0x20, as 'd' does.
  for (const KeyRow& row : rows)
    for (int i = 0; row.plain[i] != '\0'; ++i)
      if (row.plain[i] == c || row.shifted[i] == c) return static_cast<std::uint8_t>(row.first_scan + i);
  // A zero character ends up here too, since the search stops before the strings' zero bytes.
  return 0;
}

// Scan codes of the keys with a name.
namespace scan_code {
inline constexpr std::uint8_t ESC = 0x01;
inline constexpr std::uint8_t BACKSPACE = 0x0E;
inline constexpr std::uint8_t TAB = 0x0F;
inline constexpr std::uint8_t ENTER = 0x1C;
inline constexpr std::uint8_t SPACE = 0x39;
// F1 to F10 run without a gap from 0x3B to 0x44, but F11 does not follow on, so adding to F1 works
// only up to F10.
inline constexpr std::uint8_t F1 = 0x3B;
inline constexpr std::uint8_t F2 = 0x3C;
inline constexpr std::uint8_t F3 = 0x3D;
inline constexpr std::uint8_t F4 = 0x3E;
inline constexpr std::uint8_t F5 = 0x3F;
inline constexpr std::uint8_t F6 = 0x40;
inline constexpr std::uint8_t F7 = 0x41;
inline constexpr std::uint8_t F8 = 0x42;
inline constexpr std::uint8_t F9 = 0x43;
inline constexpr std::uint8_t F10 = 0x44;
// The cursor keys are not consecutive: 0x4A, 0x4C and 0x4E are the keypad's minus, 5 and plus.
inline constexpr std::uint8_t HOME = 0x47;
inline constexpr std::uint8_t UP = 0x48;
inline constexpr std::uint8_t PGUP = 0x49;
inline constexpr std::uint8_t LEFT = 0x4B;
inline constexpr std::uint8_t RIGHT = 0x4D;
inline constexpr std::uint8_t END = 0x4F;
inline constexpr std::uint8_t DOWN = 0x50;
inline constexpr std::uint8_t PGDN = 0x51;
inline constexpr std::uint8_t INSERT = 0x52;
inline constexpr std::uint8_t DELETE = 0x53;
// A code that the BIOS reports for the combination; it differs from the 0x3B of F1 itself. The
// same holds for the Ctrl and Alt names below.
inline constexpr std::uint8_t ALT_F1 = 0x68;
inline constexpr std::uint8_t CTRL_PGDN = 0x76;
inline constexpr std::uint8_t CTRL_PGUP = 0x84;
inline constexpr std::uint8_t F11 = 0x85;
inline constexpr std::uint8_t F12 = 0x86;
inline constexpr std::uint8_t ALT_TAB = 0xA5;
}  // namespace scan_code

// Key words (scan code high, ASCII low) as INT 16h AH=00h returns them.
namespace bios_key {
// The keys from here to SPACE have an ASCII code, which becomes their key code; this word is
// 0x011B.
inline constexpr std::uint16_t ESC = key_word(scan_code::ESC, 0x1B);
inline constexpr std::uint16_t ENTER = key_word(scan_code::ENTER, 0x0D);
inline constexpr std::uint16_t TAB = key_word(scan_code::TAB, 0x09);
inline constexpr std::uint16_t BACKSPACE = key_word(scan_code::BACKSPACE, 0x08);
inline constexpr std::uint16_t SPACE = key_word(scan_code::SPACE, ' ');
// An ASCII code of 0 marks a key that gives no character, so the scan code alone identifies it.
inline constexpr std::uint16_t F1 = key_word(scan_code::F1, 0);
inline constexpr std::uint16_t F2 = key_word(scan_code::F2, 0);
inline constexpr std::uint16_t F3 = key_word(scan_code::F3, 0);
inline constexpr std::uint16_t F4 = key_word(scan_code::F4, 0);
inline constexpr std::uint16_t F5 = key_word(scan_code::F5, 0);
inline constexpr std::uint16_t F6 = key_word(scan_code::F6, 0);
inline constexpr std::uint16_t F7 = key_word(scan_code::F7, 0);
inline constexpr std::uint16_t F8 = key_word(scan_code::F8, 0);
inline constexpr std::uint16_t F9 = key_word(scan_code::F9, 0);
inline constexpr std::uint16_t F10 = key_word(scan_code::F10, 0);
inline constexpr std::uint16_t ALT_F1 = key_word(scan_code::ALT_F1, 0);
inline constexpr std::uint16_t HOME = key_word(scan_code::HOME, 0);
inline constexpr std::uint16_t UP = key_word(scan_code::UP, 0);
inline constexpr std::uint16_t PGUP = key_word(scan_code::PGUP, 0);
inline constexpr std::uint16_t LEFT = key_word(scan_code::LEFT, 0);
inline constexpr std::uint16_t RIGHT = key_word(scan_code::RIGHT, 0);
inline constexpr std::uint16_t END = key_word(scan_code::END, 0);
inline constexpr std::uint16_t DOWN = key_word(scan_code::DOWN, 0);
inline constexpr std::uint16_t PGDN = key_word(scan_code::PGDN, 0);
inline constexpr std::uint16_t INSERT = key_word(scan_code::INSERT, 0);
inline constexpr std::uint16_t DELETE = key_word(scan_code::DELETE, 0);
inline constexpr std::uint16_t CTRL_PGDN = key_word(scan_code::CTRL_PGDN, 0);
inline constexpr std::uint16_t CTRL_PGUP = key_word(scan_code::CTRL_PGUP, 0);
// Shares the scan code of TAB and differs only in the ASCII code: 0x0F00 against 0x0F09.
inline constexpr std::uint16_t SHIFT_TAB = key_word(scan_code::TAB, 0);
inline constexpr std::uint16_t ALT_TAB = key_word(scan_code::ALT_TAB, 0);
// With Alt the ASCII code is 0, which keeps this word (0x1C00) apart from ENTER (0x1C0D).
inline constexpr std::uint16_t ALT_ENTER = key_word(scan_code::ENTER, 0);
inline constexpr std::uint16_t ALT_BACKSPACE = key_word(scan_code::BACKSPACE, 0);
// Shift gives the function keys scan codes of their own, from 0x54 for F1, so F3 has 0x56.
inline constexpr std::uint16_t SHIFT_F3 = key_word(0x56, 0);
// 0x21 is the F key, as scan_code_of_char('f') gives it (0x1E + 3); Ctrl turns a letter into its
// place in the alphabet, 6.
inline constexpr std::uint16_t CTRL_F = key_word(0x21, 0x06);
inline constexpr std::uint16_t ALT_I = key_word(0x17, 0);
}  // namespace bios_key

// Key codes as the input layer forms them (key_code).
inline constexpr std::uint16_t KEY_ENTER = key_code_of_word(bios_key::ENTER);
inline constexpr std::uint16_t KEY_ESC = key_code_of_word(bios_key::ESC);
inline constexpr std::uint16_t KEY_F1 = key_code_of_word(bios_key::F1);
inline constexpr std::uint16_t KEY_F10 = key_code_of_word(bios_key::F10);
inline constexpr std::uint16_t KEY_HOME = key_code_of_word(bios_key::HOME);
inline constexpr std::uint16_t KEY_UP = key_code_of_word(bios_key::UP);
inline constexpr std::uint16_t KEY_PGUP = key_code_of_word(bios_key::PGUP);
inline constexpr std::uint16_t KEY_LEFT = key_code_of_word(bios_key::LEFT);
inline constexpr std::uint16_t KEY_RIGHT = key_code_of_word(bios_key::RIGHT);
inline constexpr std::uint16_t KEY_END = key_code_of_word(bios_key::END);
inline constexpr std::uint16_t KEY_DOWN = key_code_of_word(bios_key::DOWN);
inline constexpr std::uint16_t KEY_PGDN = key_code_of_word(bios_key::PGDN);
inline constexpr std::uint16_t KEY_ALT_F1 = key_code_of_word(bios_key::ALT_F1);
inline constexpr std::uint16_t KEY_CTRL_PGDN = key_code_of_word(bios_key::CTRL_PGDN);
inline constexpr std::uint16_t KEY_CTRL_PGUP = key_code_of_word(bios_key::CTRL_PGUP);
// Only the ASCII code 0x08 is left, so Ctrl+H, which has the same one, cannot be told from
// Backspace here.
inline constexpr std::uint16_t KEY_BACKSPACE = key_code_of_word(bios_key::BACKSPACE);
inline constexpr std::uint16_t KEY_TAB = key_code_of_word(bios_key::TAB);
inline constexpr std::uint16_t KEY_SHIFT_TAB = key_code_of_word(bios_key::SHIFT_TAB);
inline constexpr std::uint16_t KEY_F3 = key_code_of_word(bios_key::F3);
inline constexpr std::uint16_t KEY_SHIFT_F3 = key_code_of_word(bios_key::SHIFT_F3);
inline constexpr std::uint16_t KEY_CTRL_F = key_code_of_word(bios_key::CTRL_F);
inline constexpr std::uint16_t KEY_ALT_I = key_code_of_word(bios_key::ALT_I);
// These checks pin the resulting numbers, so a change to a scan code or to the formula that alters
// one of them stops the build.
static_assert(KEY_TAB == 0x09 && KEY_SHIFT_TAB == 0x10F && KEY_F3 == 0x13D && KEY_SHIFT_F3 == 0x156);
static_assert(KEY_CTRL_F == 0x06 && KEY_ALT_I == 0x117 && KEY_BACKSPACE == 0x08);
static_assert(KEY_F1 == 0x13B && KEY_F10 == 0x144 && KEY_ALT_F1 == 0x168 && KEY_ESC == 0x1B);

}  // namespace platform
