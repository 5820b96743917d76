// A small terminal for the tests: it runs the bytes a program writes and
// keeps what each cell shows, by the rules of the terminal it stands for.
// Strict, it fails the test on any byte or sequence the presenter should
// never send; lenient, it takes a whole session's bytes (the shell's too).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TerminalRules {
  // The Linux console's colours: SGR 1 and 22 set and clear intensity, 90-97
  // set the colour and intensity, 30-37 set the colour and keep the
  // intensity. Otherwise xterm's: 90-97 are bright, 30-37 normal, and bold
  // is a look of its own.
  bool linux_console = false;
  bool eight_bit = false;  // one byte a character (ISO-8859), else UTF-8
  bool strict = true;
  int rows = 30;  // taller than the PC screen, as a terminal often is
  int columns = 80;
};

class TerminalEmulator {
 public:
  struct Cell {
    char32_t cp = ' ';
    int fg = -1, bg = -1;  // colour 0-15 (ANSI order; 8-15 bright) or -1 the default
    bool blink = false, bold = false, underline = false, reverse = false;
    bool operator==(const Cell&) const = default;
  };
  // What the lines that DL and IL bring in show: a glyph the presenter never
  // sends, so that a cell left unwritten there shows.
  static constexpr char32_t UNWRITTEN = 0xFFFD;

  explicit TerminalEmulator(const TerminalRules& rules = {});

  void run(const std::string& bytes);

  const Cell& cell(int col, int row) const { return cells_[row][col]; }
  int rows() const { return rules_.rows; }
  // The row's characters as UTF-8 (columns from..to).
  std::string row_text(int row, int from = 0, int to = -1) const;

  int row = 0, col = 0;
  int top = 0, bottom = 0;  // the scroll region
  bool cursor_visible = true;
  int cursor_kind = 0;
  bool alternate = false;              // the alternate screen is on
  std::size_t scrolls = 0;             // DL and IL
  std::size_t regions = 0;             // DECSTBM
  std::size_t cursor_moves = 0;        // CUP, CHA, CUF, CUB, CR, LF
  std::size_t relative_row_moves = 0;  // LF
  std::size_t bells = 0;

 private:
  void put(char32_t cp);
  void line_feed();
  void control(const std::string& params, char final_byte);
  void sgr(const std::vector<int>& n);
  void fail(const std::string& what);

  TerminalRules rules_;
  std::vector<std::vector<Cell>> cells_;
  std::vector<std::vector<Cell>> saved_main_;
  Cell pen_;
  int colour_ = -1;         // the foreground's colour 0-7 (or 8-15 in xterm), -1 the default
  bool intensity_ = false;  // the console's intensity
};
