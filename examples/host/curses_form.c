/* curses_form: the form of pc_form on ncurses, with the same context help.
 *
 * F1 hands the terminal to the help window and takes it back; F10 ends the
 * program. The page numbers come from the header that
 * `tqtool header tqview.tqt -o tqview_help.h` writes.
 *
 *   cc curses_form.c $(pkg-config --cflags --libs tqhelp ncurses) -o curses_form
 *   ./curses_form tqview.hlp
 */
#include <curses.h>
#include <stdio.h>
#include <string.h>
#include <tqhelp.h>

#include "tqview_help.h"

#define FIELD_COUNT 4
#define FIELD_WIDTH 30
#define LABEL_COL 12
#define FIELD_COL 24

struct field {
  const char *label;
  int row;
  int help_page;
  char text[FIELD_WIDTH + 1];
};

static struct field fields[FIELD_COUNT] = {
    {"Name:", 6, HELP_NAME_FIELD, ""},
    {"Street:", 8, HELP_STREET_FIELD, ""},
    {"City:", 10, HELP_CITY_FIELD, ""},
    {"Phone:", 12, HELP_PHONE_FIELD, ""},
};

static void draw_form(int current) {
  int n;
  erase();
  attron(A_REVERSE);
  mvprintw(0, 0, "%-80s", "  Address form");
  mvprintw(24, 0, "%-79s", " F1 Help on this field   Tab/Down next   Shift+Tab/Up back   F10 Quit");
  attroff(A_REVERSE);
  for (n = 0; n < FIELD_COUNT; ++n) {
    mvprintw(fields[n].row, LABEL_COL, "%s", fields[n].label);
    attron(n == current ? A_REVERSE | A_BOLD : A_UNDERLINE);
    mvprintw(fields[n].row, FIELD_COL, "%-*s", FIELD_WIDTH, fields[n].text);
    attroff(A_REVERSE | A_BOLD | A_UNDERLINE);
  }
  move(fields[current].row, FIELD_COL + (int)strlen(fields[current].text));
  refresh();
}

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "tqview.hlp";
  int error, current = 0;
  tqhelp_file *help = tqhelp_open(path, &error);
  if (help == NULL) {
    fprintf(stderr, "curses_form: %s: %s\n", path, tqhelp_strerror(error));
    return 1;
  }
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  for (;;) {
    int key;
    draw_form(current);
    key = getch();
    if (key == KEY_F(10)) {
      break;
    } else if (key == KEY_F(1)) {
      /* Hand the terminal over, show the help, take it back and repaint. */
      def_prog_mode();
      endwin();
      tqhelp_show(help, fields[current].help_page);
      reset_prog_mode();
      clearok(stdscr, TRUE);
      refresh();
    } else if (key == '\t' || key == KEY_DOWN || key == '\r' || key == '\n') {
      current = (current + 1) % FIELD_COUNT;
    } else if (key == KEY_BTAB || key == KEY_UP) {
      current = (current + FIELD_COUNT - 1) % FIELD_COUNT;
    } else if (key == KEY_BACKSPACE || key == 127 || key == 8) {
      size_t length = strlen(fields[current].text);
      if (length > 0) fields[current].text[length - 1] = '\0';
    } else if (key >= 0x20 && key < 0x7F) {
      size_t length = strlen(fields[current].text);
      if (length < FIELD_WIDTH) {
        fields[current].text[length] = (char)key;
        fields[current].text[length + 1] = '\0';
      }
    }
  }
  endwin();
  tqhelp_close(help);
  return 0;
}
