/*
 * Plays a text-mode PC for the program under test, with screen, cursor, keyboard, mouse driver and
 * timer. A test queues input as steps; when the program asks for a key and none is buffered,
 * program_waits takes the next step and apply turns it into buffered keys, mouse positions and
 * button counts, which later service calls report. Service calls are recorded in order in calls_,
 * and the log methods filter that list. A program that waits with no input left, or polls without
 * the script moving, gets an exception instead of hanging. The object is the installed platform
 * for as long as it lives.
 */
#include "tests/scripted/scripted_platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace platform;

namespace platform::bios_key {

namespace {

// The scan codes of the US keyboard, and of the named control keys.
std::uint8_t scan_of(unsigned char c) {
  switch (c) {
    case 0x0D:
      return scan_code::ENTER;
    case 0x09:
      return scan_code::TAB;
    case 0x08:
      return scan_code::BACKSPACE;
    case 0x1B:
      return scan_code::ESC;
    default:
      // Characters outside 20h to 7Eh that are not named above get scan code 0, so their key word
      // carries the character alone.
      return c >= 0x20 && c < 0x7F ? scan_code_of_char(static_cast<char>(c)) : 0;
  }
}

}  // namespace

std::uint16_t ascii(unsigned char c) { return key_word(scan_of(c), c); }

std::uint16_t ctrl(char letter) {
  // Setting bit 5 folds capitals to small letters, so ctrl('C') and ctrl('c') both give character
  // 3 with the scan code of the C key. The sum makes sense for letters only.
  unsigned char lower = static_cast<unsigned char>(letter | 0x20);
  return key_word(scan_of(lower), static_cast<std::uint8_t>(lower - 'a' + 1));
}

// An Alt key has no character, so the low byte is 0 and the program must tell the key by its scan
// code.
std::uint16_t alt(char letter) { return key_word(scan_of(static_cast<unsigned char>(letter | 0x20)), 0); }

}  // namespace platform::bios_key

// The meaning of a, b and c depends on the kind. A cursor position is recorded page first but
// printed page last: 0, 5, 10 reads "cursor at 5,10 page 0". Tests compare some of these texts
// literally through driver_log, so changing the wording changes what they expect.
std::string PlatformCall::text() const {
  char buf[64];
  switch (kind) {
    case CallKind::VideoGetMode:
      return "get mode";
    case CallKind::SetCursorPosition:
      std::snprintf(buf, sizeof buf, "cursor at %u,%u page %u", b, c, a);
      break;
    case CallKind::ReadCursor:
      std::snprintf(buf, sizeof buf, "read cursor page %u", a);
      break;
    case CallKind::SetCursorShape:
      std::snprintf(buf, sizeof buf, "cursor shape %04X", a);
      break;
    case CallKind::Teletype:
      std::snprintf(buf, sizeof buf, "teletype %02X page %u colour %u", a, b, c);
      break;
    case CallKind::KeyboardCheck:
      return a ? "key check: waiting" : "key check: none";
    case CallKind::KeyboardRead:
      std::snprintf(buf, sizeof buf, "key read %04X", a);
      break;
    case CallKind::GetVector:
      std::snprintf(buf, sizeof buf, "get vector %02Xh", a);
      break;
    case CallKind::MouseReset:
      return "reset";
    case CallKind::MouseShow:
      return "show";
    case CallKind::MouseHide:
      return "hide";
    case CallKind::MousePressData:
      std::snprintf(buf, sizeof buf, "press data %u", a);
      break;
    case CallKind::MouseReleaseData:
      std::snprintf(buf, sizeof buf, "release data %u", a);
      break;
    case CallKind::MouseDefineTextCursor:
      std::snprintf(buf, sizeof buf, "define %u %04X %04X", a, b, c);
      break;
    case CallKind::MouseWheelSteps:
      // Steps are stored in an unsigned word; the cast brings the sign back, so FFFFh prints as
      // -1.
      std::snprintf(buf, sizeof buf, "wheel %d", static_cast<std::int16_t>(a));
      break;
    case CallKind::TimerPause:
      std::snprintf(buf, sizeof buf, "pause %u", a);
      break;
  }
  return buf;
}

ScriptedPlatform::ScriptedPlatform() {
  screen_memory_reset();
  // The platform in use before is kept and put back by the destructor. Nested instances must
  // therefore end in reverse order of creation.
  previous_ = platform_install(this);
}

ScriptedPlatform::~ScriptedPlatform() { platform_install(previous_); }

// Moves the cursor without recording a call, so a test can place it and still expect an empty
// position log.
void ScriptedPlatform::set_cursor(std::uint8_t col, std::uint8_t row) {
  cursor_col_ = col;
  cursor_row_ = row;
}

// ---- screen

std::uint16_t ScriptedPlatform::shown_segment() const {
  // Worked out afresh at each use, so the screen helpers follow a change of mode at once and leave
  // the other segment alone.
  return video_mode_ == VIDEO_MODE_MONO ? MONO_SEGMENT : COLOUR_SEGMENT;
}

std::uint8_t* ScriptedPlatform::memory() const { return screen_memory(shown_segment()); }

CellValue ScriptedPlatform::cell(int col, int row) const {
  // Nothing checks the range: the caller must keep to columns 0 to 79 and rows 0 to 24. The last
  // cell starts at 24 * 160 + 79 * 2 = 3998.
  const std::uint8_t* p = memory() + row * ROW_BYTES + col * CELL_BYTES;
  return {p[0], p[1]};
}

void ScriptedPlatform::set_cell(int col, int row, std::uint8_t character, std::uint8_t attribute) {
  std::uint8_t* p = memory() + row * ROW_BYTES + col * CELL_BYTES;
  p[0] = character;
  p[1] = attribute;
}

void ScriptedPlatform::fill_pattern() {
  for (int i = 0; i < SCREEN_CELLS; ++i) {
    // 94 printable characters and 255 non-zero attributes: the pair repeats
    // only after 23970 cells, so every cell of the screen differs.
    memory()[i * 2] = static_cast<std::uint8_t>(0x21 + i % 94);
    memory()[i * 2 + 1] = static_cast<std::uint8_t>(1 + i % 255);
  }
}

void ScriptedPlatform::fill(std::uint8_t character, std::uint8_t attribute) {
  for (int i = 0; i < SCREEN_CELLS; ++i) {
    memory()[i * 2] = character;
    memory()[i * 2 + 1] = attribute;
  }
}

std::vector<std::uint8_t> ScriptedPlatform::snapshot() const {
  // The bytes are copied, so a snapshot stays as it was while the program goes on drawing.
  return std::vector<std::uint8_t>(memory(), memory() + SCREEN_BYTES);
}

// Both ends are inclusive, and a range whose end lies before its start gives an empty string.
// Bytes are passed on unchanged, so frame characters can be compared.
std::string ScriptedPlatform::row_text(int row, int from, int to) const {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(cell(c, row).character);
  return s;
}

std::vector<std::uint8_t> ScriptedPlatform::row_attributes(int row, int from, int to) const {
  std::vector<std::uint8_t> v;
  for (int c = from; c <= to; ++c) v.push_back(cell(c, row).attribute);
  return v;
}

std::string ScriptedPlatform::describe_row(int row) const {
  std::string text = "row " + std::to_string(row) + " text: ";
  std::string attrs = "row " + std::to_string(row) + " attr: ";
  for (int c = 0; c < SCREEN_COLUMNS; ++c) {
    CellValue v = cell(c, row);
    text += (v.character >= 0x20 && v.character < 0x7F) ? static_cast<char>(v.character) : '.';
    // Room for two digits and the ending zero. A cell takes one character in the text line but two
    // in the attribute line, so column 10 is at digit 20 there.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", v.attribute);
    attrs += hex;
  }
  return text + "\n" + attrs;
}

std::string ScriptedPlatform::screen_text() const {
  std::string s;
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    for (int c = 0; c < SCREEN_COLUMNS; ++c) {
      std::uint8_t ch = cell(c, r).character;
      s += (ch >= 0x20 && ch < 0x7F) ? static_cast<char>(ch) : '.';
    }
    s += '\n';
  }
  return s;
}

// ---- input now

void ScriptedPlatform::key_now(std::uint16_t key_word) {
  // The key goes straight into the BIOS buffer, ahead of anything still in the script. Raising the
  // change counter lets program_waits see that an input hook supplied something this way.
  bios_buffer_.push_back(key_word);
  ++world_changes_;
  polls_without_progress_ = 0;
}

void ScriptedPlatform::press_now(std::uint16_t button, std::uint16_t col, std::uint16_t row) {
  // Takes effect at once and bypasses the script, as the other calls ending in _now do.
  apply({InputAction::Press, button, col, row});
}

void ScriptedPlatform::release_now(std::uint16_t button, std::uint16_t col, std::uint16_t row) {
  apply({InputAction::Release, button, col, row});
}

void ScriptedPlatform::move_now(std::uint16_t col, std::uint16_t row) {
  apply({InputAction::Move, 0, col, row});
}

void ScriptedPlatform::wheel_now(int steps) {
  // The narrowing keeps a negative count as its two's complement: -1 travels as FFFFh, and apply
  // casts it back.
  apply({InputAction::Wheel, static_cast<std::uint16_t>(static_cast<std::int16_t>(steps))});
}

void ScriptedPlatform::wake_now() { apply({InputAction::Wake}); }

bool ScriptedPlatform::take_wake() {
  // Reading the flag clears it, so several wakes before one call are seen as a single wake.
  bool woken = wake_pending_;
  wake_pending_ = false;
  return woken;
}

// Carries out one action on the simulated hardware. Any action counts as progress and restarts the
// poll count.
void ScriptedPlatform::apply(const InputAction& action) {
  polls_without_progress_ = 0;
  ++world_changes_;
  switch (action.kind) {
    case InputAction::Key:
      bios_buffer_.push_back(action.value);
      return;
    case InputAction::Hold:
      // A hold does its work in program_waits, and only when it is the sole action of its step.
      // Grouped with others it has no effect.
      return;
    case InputAction::Wake:
      wake_pending_ = true;
      return;
    case InputAction::Wheel:
      // Steps add up until the program reads them, so opposite turns cancel out.
      wheel_steps_ += static_cast<std::int16_t>(action.value);
      return;
    case InputAction::Move:
    case InputAction::Press:
    case InputAction::Release:
      break;
  }
  // The driver reports eight units to a text cell, so column 79 becomes 632 and row 24 becomes
  // 192.
  mouse_x_ = static_cast<std::uint16_t>(action.col * 8);
  mouse_y_ = static_cast<std::uint16_t>(action.row * 8);
  // The position has already changed by now, even for a button that is ignored. Only buttons 0 to
  // 2 have a record, and this check keeps the index below within them.
  if (action.kind == InputAction::Move || action.value > 2) return;
  std::uint16_t bit = static_cast<std::uint16_t>(1u << action.value);
  ButtonRecord& b = buttons_[action.value];
  // As a driver does: a press of a button already down, or a release of
  // one already up, is no transition and is not counted.
  if (action.kind == InputAction::Press && !(buttons_down_ & bit)) {
    buttons_down_ |= bit;
    ++b.presses;
    b.press_x = mouse_x_;
    b.press_y = mouse_y_;
  } else if (action.kind == InputAction::Release && (buttons_down_ & bit)) {
    buttons_down_ &= static_cast<std::uint16_t>(~bit);
    ++b.releases;
    b.release_x = mouse_x_;
    b.release_y = mouse_y_;
  }
}

// ---- the script

void ScriptedPlatform::key(std::uint16_t key_word) { step({{InputAction::Key, key_word}}); }

void ScriptedPlatform::keys(std::initializer_list<std::uint16_t> key_words) {
  // Each key is a step of its own, so the program gets them one wait at a time rather than all in
  // the buffer together.
  for (std::uint16_t k : key_words) key(k);
}

void ScriptedPlatform::type_text(const std::string& text) {
  // Going through unsigned char keeps characters above 7Fh from turning negative.
  for (unsigned char c : text) key(bios_key::ascii(c));
}

void ScriptedPlatform::press(std::uint16_t button, std::uint16_t col, std::uint16_t row) {
  step({{InputAction::Press, button, col, row}});
}

void ScriptedPlatform::release(std::uint16_t button, std::uint16_t col, std::uint16_t row) {
  step({{InputAction::Release, button, col, row}});
}

void ScriptedPlatform::click(std::uint16_t button, std::uint16_t col, std::uint16_t row) {
  // Press and release share a step and arrive in the same wait. The program then finds one of each
  // counted but the button already up, so it has to rely on the counts.
  step({{InputAction::Press, button, col, row}, {InputAction::Release, button, col, row}});
}

void ScriptedPlatform::move(std::uint16_t col, std::uint16_t row) {
  step({{InputAction::Move, 0, col, row}});
}

void ScriptedPlatform::wheel(int steps) {
  step({{InputAction::Wheel, static_cast<std::uint16_t>(static_cast<std::int16_t>(steps))}});
}

void ScriptedPlatform::hold(std::uint16_t waits) { step({{InputAction::Hold, waits}}); }

void ScriptedPlatform::wake() { step({{InputAction::Wake}}); }

void ScriptedPlatform::step(std::vector<InputAction> together) {
  script_.push_back(std::move(together));
  polls_without_progress_ = 0;
}

// Gives the program one step, uses up one wait of a hold, or fails. With a hold of 2, the first
// call lowers it to 1, the second to 0, and the third drops it and applies the step after it.
void ScriptedPlatform::program_waits(const char* where) {
  // A hook that only ever adds empty holds must not keep the wait going.
  for (int hook_calls = 0;;) {
    if (script_.empty()) {
      // Does not return when it fails, so the hook called below is known to exist. The counter is
      // raised only when there is a hook.
      if (!hook_ || hook_calls++ > 1000)
        fail(std::string("the program waits for input (") + where + ") but the script is empty");
      // A hook may queue steps or act at once through the _now calls. The first case goes round
      // the loop again; the second leaves the script empty, and the changed counter shows that the
      // wait is over.
      const unsigned long world_before = world_changes_;
      hook_(*this);
      if (!script_.empty()) continue;
      if (world_changes_ == world_before)
        fail(std::string("the program waits for input (") + where + ") and the input hook added none");
      return;
    }
    std::vector<InputAction>& head = script_.front();
    if (head.size() == 1 && head[0].kind == InputAction::Hold) {
      if (head[0].value > 0) {
        // `head` refers to the step inside the queue, so the lowered count is still there at the
        // next wait.
        --head[0].value;
        polls_without_progress_ = 0;
        return;
      }
      script_.pop_front();
      continue;
    }
    // The actions are moved out first because pop_front destroys the step that `head` refers to.
    std::vector<InputAction> next = std::move(head);
    script_.pop_front();
    for (const InputAction& a : next) apply(a);
    return;
  }
}

void ScriptedPlatform::count_poll(const char* where) {
  // Exactly poll_limit_ polls without progress are allowed, and the next one fails. This catches a
  // loop that asks only services which do not move the script.
  if (++polls_without_progress_ > poll_limit_)
    fail(std::string("the program polled the input services ") + std::to_string(poll_limit_) +
         " times without the script moving (last: " + where + ")");
}

void ScriptedPlatform::fail(const std::string& why) {
  // A program that catches the exception and carries on starts with a fresh poll count.
  polls_without_progress_ = 0;
  // The first 20 failures throw and the 21st ends the process.
  if (++failures_ > 20) {
    // The program keeps waiting after being told the input is over: end
    // the test program rather than hang.
    std::fprintf(stderr, "scripted platform: %s, again after %d failures; aborting\n", why.c_str(),
                 failures_ - 1);
    std::abort();
  }
  // The screen is added so that a failed test shows where the program was waiting.
  throw ScriptExhausted(why + "; the screen:\n" + screen_text());
}

// ---- records

void ScriptedPlatform::record(CallKind kind, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  calls_.push_back({kind, a, b, c});
}

std::size_t ScriptedPlatform::count(CallKind kind) const {
  std::size_t n = 0;
  for (const PlatformCall& c : calls_) n += c.kind == kind;
  return n;
}

std::vector<std::string> ScriptedPlatform::driver_log() const {
  std::vector<std::string> log;
  for (const PlatformCall& c : calls_) {
    // Button and wheel queries are left out, so the log does not depend on how often the program
    // polls.
    if (c.kind == CallKind::MouseReset || c.kind == CallKind::MouseShow || c.kind == CallKind::MouseHide ||
        c.kind == CallKind::MouseDefineTextCursor)
      log.push_back(c.text());
  }
  return log;
}

std::vector<std::uint16_t> ScriptedPlatform::cursor_shape_log() const {
  std::vector<std::uint16_t> log;
  for (const PlatformCall& c : calls_)
    if (c.kind == CallKind::SetCursorShape) log.push_back(c.a);
  return log;
}

std::vector<CursorPositionCall> ScriptedPlatform::cursor_position_log() const {
  std::vector<CursorPositionCall> log;
  for (const PlatformCall& c : calls_)
    if (c.kind == CallKind::SetCursorPosition)
      log.push_back(
          {static_cast<std::uint8_t>(c.a), static_cast<std::uint8_t>(c.b), static_cast<std::uint8_t>(c.c)});
  return log;
}

std::vector<TeletypeCall> ScriptedPlatform::teletype_log() const {
  std::vector<TeletypeCall> log;
  for (const PlatformCall& c : calls_)
    if (c.kind == CallKind::Teletype)
      log.push_back(
          {static_cast<std::uint8_t>(c.a), static_cast<std::uint8_t>(c.b), static_cast<std::uint8_t>(c.c)});
  return log;
}

std::vector<std::uint16_t> ScriptedPlatform::pause_log() const {
  std::vector<std::uint16_t> log;
  for (const PlatformCall& c : calls_)
    if (c.kind == CallKind::TimerPause) log.push_back(c.a);
  return log;
}

// ---- the PC services

std::uint8_t ScriptedPlatform::video_get_mode() {
  record(CallKind::VideoGetMode);
  return video_mode_;
}

void ScriptedPlatform::video_set_cursor_position(std::uint8_t page, std::uint8_t col, std::uint8_t row) {
  record(CallKind::SetCursorPosition, page, col, row);
  // Just one cursor is modelled. A call for another page is recorded but moves nothing, and
  // reading the cursor of any page gives this one.
  if (page == 0) set_cursor(col, row);
}

CursorInfo ScriptedPlatform::video_read_cursor(std::uint8_t page) {
  record(CallKind::ReadCursor, page);
  return {cursor_col_, cursor_row_, cursor_shape_};
}

void ScriptedPlatform::video_set_cursor_shape(std::uint16_t shape) {
  record(CallKind::SetCursorShape, shape);
  cursor_shape_ = shape;
}

void ScriptedPlatform::video_teletype(std::uint8_t ch, std::uint8_t page, std::uint8_t colour) {
  // The character is neither drawn nor does it move the cursor; the record is the whole effect.
  record(CallKind::Teletype, ch, page, colour);
}

bool ScriptedPlatform::keyboard_check(std::uint16_t* key_word) {
  count_poll("keyboard check");
  // Asking with an empty buffer is what moves the script on, so a program that idles on this check
  // still gets its input. The step taken may be a mouse action, in which case the answer is still
  // that no key waits.
  if (bios_buffer_.empty()) program_waits("keyboard check");
  bool waiting = !bios_buffer_.empty();
  // The key stays in the buffer for keyboard_read. The target is written only when a key is
  // waiting, and may be null.
  if (waiting && key_word) *key_word = bios_buffer_.front();
  // Recorded after the wait, so a check that ends in an exception leaves no entry.
  record(CallKind::KeyboardCheck, waiting);
  return waiting;
}

std::uint16_t ScriptedPlatform::keyboard_read() {
  // The BIOS would wait here; the script moves on until a key is there.
  while (bios_buffer_.empty()) {
    // One read may pass through several steps, mouse actions included, until a key turns up.
    // Applying a step restarts the poll count.
    count_poll("keyboard read");
    program_waits("keyboard read");
  }
  std::uint16_t word = bios_buffer_.front();
  bios_buffer_.pop_front();
  record(CallKind::KeyboardRead, word);
  return word;
}

VectorInfo ScriptedPlatform::dos_get_vector(std::uint8_t vector) {
  record(CallKind::GetVector, vector);
  // The three values are segment, offset and the first byte of the handler. CFh is the IRET
  // instruction, by which a program can tell that nothing is installed there.
  if (vector != 0x33) return {0xF000, 0xFF53, 0xCF};  // the BIOS's dummy IRET
  switch (driver_) {
    case MouseDriver::NullVector:
      return {0, 0, 0};
    case MouseDriver::Iret:
      return {0xF000, 0xFF53, 0xCF};
    case MouseDriver::Present:
    // A driver whose reset fails looks installed here and gives itself away only in mouse_reset.
    case MouseDriver::ResetFails:
      break;
  }
  return {0x1234, 0x0100, 0xE9};  // a jump into a handler
}

MouseResetInfo ScriptedPlatform::mouse_reset() {
  record(CallKind::MouseReset);
  // Without a working driver the answer is zero and the mouse state is left untouched.
  if (driver_ != MouseDriver::Present) return {0, 0};
  // A reset hides the pointer, centres it and forgets the buttons.
  driver_counter_ = -1;
  buttons_down_ = 0;
  // The middle of a 640 by 200 area, which is column 40 of row 12 in cells of eight units.
  mouse_x_ = 320;
  mouse_y_ = 100;
  for (ButtonRecord& b : buttons_) b = ButtonRecord{};
  wheel_steps_ = 0;
  // FFFFh reports an installed driver, and 3 is its number of buttons.
  return {0xFFFF, 3};
}

void ScriptedPlatform::mouse_show_cursor() {
  record(CallKind::MouseShow);
  // The counter stops at 0, so extra shows are not saved up. Hides have no such limit: after two
  // of them it takes two shows to bring the pointer back.
  if (driver_counter_ < 0) ++driver_counter_;
}

void ScriptedPlatform::mouse_hide_cursor() {
  record(CallKind::MouseHide);
  --driver_counter_;
}

MouseButtonData ScriptedPlatform::mouse_press_data(std::uint16_t button) {
  record(CallKind::MousePressData, button);
  count_poll("mouse press data");
  // A button held on a zone is seen here without the keyboard being asked,
  // so a hold counts its waits here as well.
  if (!script_.empty() && script_.front().size() == 1 && script_.front()[0].kind == InputAction::Hold)
    program_waits("mouse press data");
  if (button > 2) return {buttons_down_, 0, mouse_x_, mouse_y_};
  ButtonRecord& b = buttons_[button];
  // The count covers presses since the last query and is cleared by it, while the position of the
  // last press remains. The first value is the buttons down now, not at the time of that press.
  MouseButtonData d{buttons_down_, b.presses, b.press_x, b.press_y};
  b.presses = 0;
  return d;
}

MouseButtonData ScriptedPlatform::mouse_release_data(std::uint16_t button) {
  record(CallKind::MouseReleaseData, button);
  // Unlike the press query this one does not use up a hold, so asking for both in one round costs
  // a single wait.
  count_poll("mouse release data");
  if (button > 2) return {buttons_down_, 0, mouse_x_, mouse_y_};
  ButtonRecord& b = buttons_[button];
  MouseButtonData d{buttons_down_, b.releases, b.release_x, b.release_y};
  b.releases = 0;
  return d;
}

void ScriptedPlatform::mouse_define_text_cursor(std::uint16_t type, std::uint16_t screen_mask,
                                                std::uint16_t cursor_mask) {
  record(CallKind::MouseDefineTextCursor, type, screen_mask, cursor_mask);
}

std::int16_t ScriptedPlatform::mouse_wheel_steps() {
  std::int16_t steps = static_cast<std::int16_t>(wheel_steps_);
  // Reading takes the whole sum, so the next call reports only what was turned since.
  wheel_steps_ = 0;
  record(CallKind::MouseWheelSteps, static_cast<std::uint16_t>(steps));
  count_poll("mouse wheel steps");
  return steps;
}

// No time passes: the length is only recorded, and tests check it through pause_log.
void ScriptedPlatform::timer_pause(std::uint16_t milliseconds) { record(CallKind::TimerPause, milliseconds); }
