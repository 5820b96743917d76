/*
 * Interprets a byte stream as a terminal would and keeps the resulting cells, cursor and counters
 * for tests to look at. run() hands characters to put(), line feeds to line_feed() and CSI
 * sequences to control(), which passes colours and attributes on to sgr(). sgr() changes only the
 * pen state, which put() copies into the cells it writes. Cursor, pen and region last from one
 * run() to the next, but a half-received sequence or character does not, so each call needs whole
 * ones.
 */
#include "tests/support/terminal_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>

TerminalEmulator::TerminalEmulator(const TerminalRules& rules)
    : rules_(rules), cells_(rules.rows, std::vector<Cell>(rules.columns)) {
  // The scroll region starts as the whole screen; top is 0 already.
  bottom = rules.rows - 1;
}

// In a lenient terminal this does nothing, so each caller must itself leave the state usable after
// it.
void TerminalEmulator::fail(const std::string& what) {
  if (rules_.strict) ADD_FAILURE() << what;
}

std::string TerminalEmulator::row_text(int r, int from, int to) const {
  if (to < 0) to = rules_.columns - 1;
  std::string s;
  for (int c = from; c <= to; ++c) {
    char32_t cp = cells_[r][c].cp;
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // U+FFFD, for example, comes out as the bytes EF BF BD.
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return s;
}

void TerminalEmulator::put(char32_t cp) {
  // Filling the last column leaves col equal to columns, 80 by default. There is no wrapping: a
  // further character is dropped.
  if (col >= rules_.columns) {
    fail("a write past the last column");
    return;
  }
  Cell c = pen_;
  c.cp = cp;
  if (rules_.linux_console) {
    // The console shows intensity as the bright colour: red, 1, becomes 9. The default colour has
    // no bright number, so there the intensity is kept as bold.
    c.fg = colour_ < 0 ? -1 : colour_ + (intensity_ ? 8 : 0);
    c.bold = intensity_ && colour_ < 0;
  } else {
    c.fg = colour_;
  }
  cells_[row][col++] = c;
}

void TerminalEmulator::line_feed() {
  ++cursor_moves;
  ++relative_row_moves;
  if (row == bottom || row == rules_.rows - 1) {
    if (rules_.strict) {
      ADD_FAILURE() << "a line feed would scroll";
      return;
    }
    int last = row;
    int first = row == bottom ? top : 0;
    // At the region's bottom the rows from top downwards move up by one and a blank row comes in
    // last; the cursor stays where it is.
    for (int r = first; r < last; ++r) cells_[r] = cells_[r + 1];
    cells_[last] = std::vector<Cell>(rules_.columns);
    return;
  }
  ++row;
}

void TerminalEmulator::run(const std::string& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b) {
      if (i + 1 >= bytes.size()) return fail("an Esc at the end");
      char next = bytes[i + 1];
      if (next == 'P' || next == ']') {
        // A terminal string (the cursor style query): up to ST or BEL.
        std::size_t end = bytes.find("\x1b\\", i + 2);
        std::size_t bel = bytes.find('\a', i + 2);
        // BEL ends only the Esc ] form. A missing ST is npos, larger than any position, so a BEL
        // found then wins. ST has two bytes and BEL one: setting end one before the BEL makes end
        // + 2 land just past either.
        if (next == ']' && bel < end) end = bel - 1;
        if (end == std::string::npos) return fail("an unfinished terminal string");
        i = end + 2;
        continue;
      }
      if (next != '[') {
        fail(std::string("Esc ") + next);
        i += 2;
        continue;
      }
      std::size_t j = i + 2;
      while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
      if (j >= bytes.size()) return fail("an unfinished sequence");
      // For Esc [1;31m this passes "1;31" and 'm'; the two bytes that open the sequence and its
      // final byte are left out of the parameters.
      control(bytes.substr(i + 2, j - i - 2), bytes[j]);
      i = j + 1;
    } else if (b == '\r') {
      col = 0;
      if (i + 1 == bytes.size() || bytes[i + 1] != '\n') ++cursor_moves;  // CR LF is one move
      ++i;
    } else if (b == '\n') {
      line_feed();
      ++i;
    } else if (b == '\a') {
      ++bells;
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      fail("a raw control byte " + std::to_string(b));
      ++i;
    } else if (b < 0x80) {
      put(b);
      ++i;
    } else if (rules_.eight_bit) {
      // The byte still takes a cell after the failure, so that the columns stay in step with the
      // bytes.
      if (b < 0xA0) fail("a C1 control byte " + std::to_string(b));
      put(b);
      ++i;
    } else {
      // A length of 0 stands for a continuation byte with no lead byte before it.
      int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
      if (len == 0 || i + len > bytes.size()) {
        fail("a byte outside UTF-8 " + std::to_string(b));
        ++i;
        continue;
      }
      char32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
      // Each further byte adds six bits: E2 94 80 starts as 2, becomes 0x94 and ends as 0x2500.
      for (int k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      put(cp);
      i += len;
    }
  }
}

namespace {

std::vector<int> numbers(const std::string& params) {
  std::vector<int> n;
  std::size_t start = 0;
  // The <= lets an empty last part count: "" gives {-1} and "1;" gives {1, -1}, where -1 marks a
  // number left out.
  while (start <= params.size()) {
    std::size_t end = params.find(';', start);
    if (end == std::string::npos) end = params.size();
    std::string part = params.substr(start, end - start);
    n.push_back(part.empty() ? -1 : std::stoi(part));
    start = end + 1;
  }
  return n;
}

}  // namespace

void TerminalEmulator::sgr(const std::vector<int>& n) {
  for (int v : n) {
    // A number left out counts as 0, so a bare SGR resets. Colour and intensity are held outside
    // the pen and need their own reset.
    if (v <= 0) {
      pen_ = Cell{};
      colour_ = -1;
      intensity_ = false;
    } else if (v == 1) {
      if (rules_.linux_console)
        intensity_ = true;
      else
        pen_.bold = true;
    } else if (v == 22) {
      if (rules_.linux_console)
        intensity_ = false;
      else
        pen_.bold = false;
    } else if (v == 4) {
      pen_.underline = true;
    } else if (v == 5) {
      pen_.blink = true;
    } else if (v == 7) {
      pen_.reverse = true;
    } else if (v == 25) {
      pen_.blink = false;
    } else if (v >= 30 && v <= 37) {
      // The intensity is left alone: SGR 1 and then 31 gives 9 on the console, but 1 with bold in
      // the xterm style.
      colour_ = v - 30;
    } else if (v >= 90 && v <= 97) {
      if (rules_.linux_console) {
        colour_ = v - 90;
        intensity_ = true;  // the console's driver takes these as bold
      } else {
        colour_ = v - 90 + 8;
      }
    } else if (v >= 40 && v <= 47) {
      pen_.bg = v - 40;
    } else {
      fail("SGR " + std::to_string(v));
    }
  }
}

void TerminalEmulator::control(const std::string& params, char final_byte) {
  if (final_byte == 'q') {
    if (params.empty() || params.back() != ' ') return fail("CSI " + params + "q");
    cursor_kind = std::stoi(params.substr(0, params.size() - 1));
    return;
  }
  if (!params.empty() && params[0] == '?') {
    std::string mode = params.substr(1);
    if (final_byte == 'h' || final_byte == 'l') {
      bool on = final_byte == 'h';
      if (mode == "25") {
        cursor_visible = on;
      } else if (mode == "1049") {
        // A repeated request changes nothing; otherwise a second h would save the alternate screen
        // over the main one.
        if (on != alternate) {
          if (on) {
            saved_main_ = cells_;
            for (auto& r : cells_) std::fill(r.begin(), r.end(), Cell{});
          } else {
            cells_ = saved_main_;
          }
          alternate = on;
        }
      } else if (mode != "7" && mode != "1000" && mode != "1002" && mode != "1006") {
        fail("private mode " + params + final_byte);
      }
      return;
    }
    if (final_byte == 'c') return;  // the console's cursor size
    return fail("CSI " + params + final_byte);
  }
  std::vector<int> n = numbers(params);
  auto arg = [&](std::size_t k, int missing) { return k < n.size() && n[k] >= 0 ? n[k] : missing; };
  switch (final_byte) {
    case 'H':
      // Positions arrive counted from 1 and are kept from 0: "5;10" gives row 4 and column 9, and
      // no numbers at all give the top left corner.
      row = arg(0, 1) - 1;
      col = arg(1, 1) - 1;
      ++cursor_moves;
      break;
    case 'G':
      col = arg(0, 1) - 1;
      ++cursor_moves;
      break;
    case 'C':
    case 'D':
      // With the last column just filled, col is one past the screen while a real cursor still
      // shows on the last column, so a relative move could end in different places.
      if (col >= rules_.columns) fail("a relative move from the last column");
      col += final_byte == 'C' ? arg(0, 1) : -arg(0, 1);
      ++cursor_moves;
      break;
    case 'r': {
      int t = arg(0, 1), b = arg(1, rules_.rows);
      // A region needs at least two rows, hence t < b.
      if (!(t >= 1 && t < b && b <= rules_.rows)) fail("region " + params);
      top = t - 1;
      bottom = b - 1;
      row = col = 0;  // DECSTBM takes the cursor home
      ++cursor_moves;
      ++regions;
      break;
    }
    case 'L':
    case 'M': {
      if (!(row >= top && row <= bottom)) return fail("DL or IL outside the region");
      int count = arg(0, 1);
      if (count > bottom - row + 1) fail("DL or IL beyond the region");
      ++scrolls;
      for (int k = 0; k < count; ++k) {
        std::vector<Cell> fresh(rules_.columns, Cell{UNWRITTEN});
        if (final_byte == 'M') {
          // Removing the cursor's row pulls up everything below it; inserting at bottom then puts
          // the rows under the region back in their place. IL does the same in the other
          // direction.
          cells_.erase(cells_.begin() + row);
          cells_.insert(cells_.begin() + bottom, fresh);
        } else {
          cells_.erase(cells_.begin() + bottom);
          cells_.insert(cells_.begin() + row, fresh);
        }
      }
      col = 0;  // as some terminals do; the presenter must not count on it either way
      break;
    }
    case 'J':
      if (params != "2") return fail("ED " + params);
      // The blanks take the pen's background but no other attribute, and the cursor does not move.
      for (auto& r : cells_) std::fill(r.begin(), r.end(), Cell{' ', -1, pen_.bg});
      break;
    case 'm':
      sgr(n);
      break;
    case 'c':
      break;  // the device attributes request
    default:
      fail("unexpected sequence " + params + final_byte);
  }
  // col may equal columns, the state after the last cell is written. row must be a real index,
  // because cells_ is accessed with it.
  if (!(row >= 0 && row < rules_.rows && col >= 0 && col <= rules_.columns)) {
    fail("cursor outside the terminal");
    row = std::clamp(row, 0, rules_.rows - 1);
    col = std::clamp(col, 0, rules_.columns);
  }
}
