// A platform back end for tests: a PC whose screen, cursor, keyboard and
// mouse driver a test sets up, scripts and reads back, and which records
// every call the program makes.
//
//   ScriptedPlatform pc;                 // installs itself; the destructor
//                                        // puts back the back end before it
//   pc.set_video_mode(7);                // B000h is the screen shown
//   pc.set_mouse_driver(MouseDriver::Iret);
//   pc.key(bios_key::F1);                // script: typed when the program waits
//   pc.click(MOUSE_LEFT, 10, 5);         // script: pressed and released at once
//   pc.press(MOUSE_LEFT, 70, 5); pc.hold(3); pc.release(MOUSE_LEFT, 70, 5);
//   pc.wheel(-2);                        // script: the wheel two steps up
//   pc.key_now(bios_key::ESC);           // world: in the BIOS buffer right now
//   pc.row_text(24), pc.row_attributes(24), pc.describe_row(24)
//   pc.driver_log()                      // {"reset", "define 0 FFFF 7700", "show", ...}
//
// Time and the script. The script is a queue of steps; one step happens each
// time the program waits, that is when a keyboard check finds the BIOS buffer
// empty (every input routine ends its polling pass with that check) or when
// a keyboard read would block. hold(n) keeps the buttons as they are for n
// waits, where a wait is also counted at each press-data query while a hold
// is under way (a button held on a scroll zone is seen there without the
// keyboard ever being asked); at the next wait the step after the hold
// happens. So press, hold(3), release on a zone gives exactly three held
// passes; a hold off the zone under the zone routine counts two waits a
// pass (its press query and its empty keyboard check). click() presses and
// releases within one step, as a quick click between two polls.
//
// No test can hang: when the program waits and the script is empty, the
// input hook (if set) runs and may add steps or input; if it adds nothing,
// or when the program polls the input services `poll_limit` times without
// the script moving, the back end throws ScriptExhausted, whose message shows
// the screen. If a program swallows that exception and keeps waiting, the
// back end aborts the test program after a few more attempts.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc_keys.h"
#include "platform/platform.h"

// Key words built from characters, beside the named ones of pc_keys.h.
namespace platform::bios_key {
// The word of a printable character as typed (letters, digits, blank and
// the US punctuation keys carry their scan codes; other bytes get scan 0).
std::uint16_t ascii(unsigned char c);
// Ctrl+letter: the letter's scan code and ASCII 01h-1Ah.
std::uint16_t ctrl(char letter);
// Alt+letter: the letter's scan code and ASCII 0.
std::uint16_t alt(char letter);
}  // namespace platform::bios_key

inline constexpr std::uint16_t MOUSE_LEFT = 0;
inline constexpr std::uint16_t MOUSE_RIGHT = 1;
inline constexpr std::uint16_t MOUSE_MIDDLE = 2;

// The mouse driver as the program finds it behind vector 33h.
enum class MouseDriver {
  Present,     // a driver that answers its reset with FFFFh
  NullVector,  // vector 33h is 0000:0000
  Iret,        // vector 33h points at an IRET (CFh)
  ResetFails,  // a handler is there but its reset answers 0
};

enum class CallKind : std::uint8_t {
  VideoGetMode,
  SetCursorPosition,  // a page, b col, c row
  ReadCursor,         // a page
  SetCursorShape,     // a shape
  Teletype,           // a char, b page, c colour
  KeyboardCheck,      // a 1 when a key was waiting
  KeyboardRead,       // a the key word
  GetVector,          // a vector
  MouseReset,
  MouseShow,
  MouseHide,
  MousePressData,         // a button
  MouseReleaseData,       // a button
  MouseDefineTextCursor,  // a type, b screen mask, c cursor mask
  MouseWheelSteps,        // a the steps answered (as a 16-bit word)
  TimerPause,             // a milliseconds
};

struct PlatformCall {
  CallKind kind;
  std::uint16_t a = 0;
  std::uint16_t b = 0;
  std::uint16_t c = 0;
  std::string text() const;  // e.g. "cursor shape 2607", "show"
  bool operator==(const PlatformCall&) const = default;
};

struct CellValue {
  std::uint8_t character;
  std::uint8_t attribute;
  bool operator==(const CellValue&) const = default;
};

struct TeletypeCall {
  std::uint8_t character;
  std::uint8_t page;
  std::uint8_t colour;
  bool operator==(const TeletypeCall&) const = default;
};

struct CursorPositionCall {
  std::uint8_t page;
  std::uint8_t col;
  std::uint8_t row;
  bool operator==(const CursorPositionCall&) const = default;
};

// Thrown when the program waits for input that the test never gives.
class ScriptExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One thing the user does: a key typed, a button pressed or released at a
// cell, the pointer moved, the wheel turned, (Wake) the wake descriptor
// ready, or (Hold) nothing for a number of waits.
struct InputAction {
  enum Kind { Key, Press, Release, Move, Wheel, Hold, Wake } kind;
  std::uint16_t value = 0;  // key word, button, wheel steps (16-bit signed), or number of waits
  std::uint16_t col = 0;
  std::uint16_t row = 0;
};

class ScriptedPlatform : public platform::PlatformBackend {
 public:
  // Installs itself and blanks both screen memories; colour mode 3, cursor
  // at 0,0 with shape 0607h, a mouse driver present.
  ScriptedPlatform();
  ~ScriptedPlatform() override;
  ScriptedPlatform(const ScriptedPlatform&) = delete;
  ScriptedPlatform& operator=(const ScriptedPlatform&) = delete;

  // ---- set up the machine
  void set_video_mode(std::uint8_t mode) { video_mode_ = mode; }
  void set_cursor(std::uint8_t col, std::uint8_t row);
  void set_cursor_shape(std::uint16_t shape) { cursor_shape_ = shape; }
  void set_mouse_driver(MouseDriver driver) { driver_ = driver; }
  void set_input_hook(std::function<void(ScriptedPlatform&)> hook) { hook_ = std::move(hook); }
  // Runs each time the program asks for the screen to be on show now.
  void set_show_hook(std::function<void(ScriptedPlatform&)> hook) { show_hook_ = std::move(hook); }
  void set_poll_limit(long limit) { poll_limit_ = limit; }

  // ---- the screen shown (B000h in video mode 7, else B800h)
  std::uint16_t shown_segment() const;
  std::uint8_t* memory() const;
  CellValue cell(int col, int row) const;
  void set_cell(int col, int row, std::uint8_t character, std::uint8_t attribute);
  // Fills the screen so that no two cells are alike (printable characters,
  // varied attributes), to catch a cell put back in the wrong place.
  void fill_pattern();
  void fill(std::uint8_t character, std::uint8_t attribute);
  std::vector<std::uint8_t> snapshot() const;  // the 4000 bytes shown
  // The characters (bytes as they stand) and the attributes of columns
  // from..to of a row.
  std::string row_text(int row, int from = 0, int to = platform::SCREEN_COLUMNS - 1) const;
  std::vector<std::uint8_t> row_attributes(int row, int from = 0,
                                           int to = platform::SCREEN_COLUMNS - 1) const;
  // Two lines for failure messages: the row's characters (bytes below 20h
  // and above 7Eh as '.') and its attributes in hex.
  std::string describe_row(int row) const;
  std::string screen_text() const;  // 25 lines of characters

  // ---- the machine's state as the program left it
  std::uint8_t video_mode() const { return video_mode_; }
  std::uint8_t cursor_col() const { return cursor_col_; }
  std::uint8_t cursor_row() const { return cursor_row_; }
  std::uint16_t cursor_shape() const { return cursor_shape_; }
  // The driver's show counter: 0 shown, below 0 hidden (after a reset -1).
  int mouse_cursor_counter() const { return driver_counter_; }
  bool mouse_cursor_visible() const { return driver_counter_ == 0; }
  std::uint16_t mouse_buttons_down() const { return buttons_down_; }

  // ---- input that is there right now
  void key_now(std::uint16_t key_word);
  void press_now(std::uint16_t button, std::uint16_t col, std::uint16_t row);
  void release_now(std::uint16_t button, std::uint16_t col, std::uint16_t row);
  void move_now(std::uint16_t col, std::uint16_t row);
  void wheel_now(int steps);
  void wake_now();  // the wake descriptor ready
  std::size_t keys_waiting() const { return bios_buffer_.size(); }

  // ---- the script: one step each time the program waits
  void key(std::uint16_t key_word);
  void keys(std::initializer_list<std::uint16_t> key_words);
  void type_text(const std::string& text);  // one key step a character
  void press(std::uint16_t button, std::uint16_t col, std::uint16_t row);
  void release(std::uint16_t button, std::uint16_t col, std::uint16_t row);
  void click(std::uint16_t button, std::uint16_t col, std::uint16_t row);  // both in one step
  void move(std::uint16_t col, std::uint16_t row);
  void wheel(int steps);  // negative up, positive down
  void hold(std::uint16_t waits);
  void wake();                                   // the wake descriptor becomes ready
  void step(std::vector<InputAction> together);  // several actions in one step
  bool script_empty() const { return script_.empty(); }
  std::size_t script_size() const { return script_.size(); }

  // ---- what the program did
  const std::vector<PlatformCall>& calls() const { return calls_; }
  std::size_t count(CallKind kind) const;
  // Mouse driver calls other than the press and release queries:
  // "reset", "show", "hide", "define T SSSS CCCC" (hex masks).
  std::vector<std::string> driver_log() const;
  std::vector<std::uint16_t> cursor_shape_log() const;
  std::vector<CursorPositionCall> cursor_position_log() const;
  std::vector<TeletypeCall> teletype_log() const;
  std::vector<std::uint16_t> pause_log() const;
  void clear_log() { calls_.clear(); }

  // ---- platform::PlatformBackend
  std::uint8_t video_get_mode() override;
  void video_set_cursor_position(std::uint8_t page, std::uint8_t col, std::uint8_t row) override;
  platform::CursorInfo video_read_cursor(std::uint8_t page) override;
  void video_set_cursor_shape(std::uint16_t shape) override;
  void video_teletype(std::uint8_t ch, std::uint8_t page, std::uint8_t colour) override;
  bool keyboard_check(std::uint16_t* key_word) override;
  std::uint16_t keyboard_read() override;
  platform::VectorInfo dos_get_vector(std::uint8_t vector) override;
  platform::MouseResetInfo mouse_reset() override;
  void mouse_show_cursor() override;
  void mouse_hide_cursor() override;
  platform::MouseButtonData mouse_press_data(std::uint16_t button) override;
  platform::MouseButtonData mouse_release_data(std::uint16_t button) override;
  void mouse_define_text_cursor(std::uint16_t type, std::uint16_t screen_mask,
                                std::uint16_t cursor_mask) override;
  std::int16_t mouse_wheel_steps() override;
  void timer_pause(std::uint16_t milliseconds) override;
  void screen_show() override {
    if (show_hook_) show_hook_(*this);
  }
  void set_wake_descriptor(int fd) override { wake_descriptor_ = fd; }
  bool take_wake() override;
  int wake_descriptor() const { return wake_descriptor_; }

 private:
  struct ButtonRecord {
    std::uint16_t presses = 0;
    std::uint16_t releases = 0;
    std::uint16_t press_x = 0, press_y = 0;
    std::uint16_t release_x = 0, release_y = 0;
  };

  void record(CallKind kind, std::uint16_t a = 0, std::uint16_t b = 0, std::uint16_t c = 0);
  void apply(const InputAction& action);
  // The program waits: lets one step of the script happen (or counts down
  // a hold), asking the hook when the script is empty.
  void program_waits(const char* where);
  void count_poll(const char* where);
  [[noreturn]] void fail(const std::string& why);

  platform::PlatformBackend* previous_ = nullptr;
  std::uint8_t video_mode_ = platform::VIDEO_MODE_COLOUR;
  std::uint8_t cursor_col_ = 0, cursor_row_ = 0;
  std::uint16_t cursor_shape_ = 0x0607;
  MouseDriver driver_ = MouseDriver::Present;
  int driver_counter_ = -1;
  std::uint16_t buttons_down_ = 0;
  std::uint16_t mouse_x_ = 320, mouse_y_ = 100;
  int wheel_steps_ = 0;
  int wake_descriptor_ = -1;
  bool wake_pending_ = false;
  ButtonRecord buttons_[3];
  std::deque<std::uint16_t> bios_buffer_;
  std::deque<std::vector<InputAction>> script_;
  std::function<void(ScriptedPlatform&)> hook_;
  std::function<void(ScriptedPlatform&)> show_hook_;
  long poll_limit_ = 100000;
  long polls_without_progress_ = 0;
  int failures_ = 0;
  unsigned long world_changes_ = 0;  // keys typed and mouse actions, for the hook's check
  std::vector<PlatformCall> calls_;
};
