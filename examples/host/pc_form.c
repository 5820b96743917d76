/* pc_form: a small form on the PC text screen, with context help.
 *
 * F1 opens the help page of the field under the cursor, F10 ends the
 * program. The page numbers come from the header that
 * `tqtool header tqview.tqt -o tqview_help.h` writes.
 *
 *   cc pc_form.c $(pkg-config --cflags --libs tqhelp) -o pc_form
 *   ./pc_form tqview.hlp
 */
#include <stdio.h>
#include <string.h>
#include <tqhelp.h>

#include "tqview_help.h"

#define FIELD_COUNT 4
#define FIELD_WIDTH 30
#define LABEL_COL 12
#define FIELD_COL 24

#define SCREEN_ATTR 0x1F  /* bright white on blue */
#define FIELD_ATTR 0x70   /* black on light grey */
#define CURRENT_ATTR 0x3F /* bright white on cyan */
#define BAR_ATTR 0x30     /* black on cyan */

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

static void draw_field(int n, int current) {
  const struct field *f = &fields[n];
  unsigned char attr = n == current ? CURRENT_ATTR : FIELD_ATTR;
  tqhelp_screen_fill(FIELD_COL, f->row, FIELD_COL + FIELD_WIDTH - 1, f->row, ' ', attr);
  tqhelp_screen_text(FIELD_COL, f->row, f->text, attr);
}

static void draw_form(int current) {
  int n;
  tqhelp_screen_fill(0, 0, 79, 24, ' ', SCREEN_ATTR);
  tqhelp_screen_fill(0, 0, 79, 0, ' ', BAR_ATTR);
  tqhelp_screen_text(2, 0, "Address form", BAR_ATTR);
  for (n = 0; n < FIELD_COUNT; ++n) {
    tqhelp_screen_text(LABEL_COL, fields[n].row, fields[n].label, SCREEN_ATTR);
    draw_field(n, current);
  }
  tqhelp_screen_fill(0, 24, 79, 24, ' ', BAR_ATTR);
  tqhelp_screen_text(1, 24, "F1 Help on this field   Tab/Down next   Shift+Tab/Up back   F10 Quit", BAR_ATTR);
}

static void place_cursor(int current) {
  tqhelp_screen_cursor(FIELD_COL + (int)strlen(fields[current].text), fields[current].row);
}

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "tqview.hlp";
  int error, status, current = 0;
  tqhelp_event event;
  tqhelp_file *help = tqhelp_open(path, &error);
  if (help == NULL) {
    fprintf(stderr, "pc_form: %s: %s\n", path, tqhelp_strerror(error));
    return 1;
  }
  status = tqhelp_screen_start();
  if (status != 0) {
    fprintf(stderr, "pc_form: %s\n", tqhelp_strerror(status));
    tqhelp_close(help);
    return 1;
  }
  draw_form(current);
  tqhelp_screen_cursor_shape(TQHELP_CURSOR_UNDERLINE);
  for (;;) {
    int next = current;
    place_cursor(current);
    if (tqhelp_screen_event(&event) != 0) break;
    if (event.kind == TQHELP_EVENT_LEFT_CLICK) {
      int n;
      for (n = 0; n < FIELD_COUNT; ++n)
        if (event.row == fields[n].row && event.col >= FIELD_COL && event.col < FIELD_COL + FIELD_WIDTH) next = n;
    } else if (event.kind != TQHELP_EVENT_KEY) {
      continue;
    } else if (event.key == TQHELP_KEY_F10) {
      break;
    } else if (event.key == TQHELP_KEY_F1) {
      /* The window opens over the form and gives it back cell for cell. */
      tqhelp_show(help, fields[current].help_page);
    } else if (event.key == TQHELP_KEY_TAB || event.key == TQHELP_KEY_DOWN || event.key == TQHELP_KEY_ENTER) {
      next = (current + 1) % FIELD_COUNT;
    } else if (event.key == TQHELP_KEY_SHIFT_TAB || event.key == TQHELP_KEY_UP) {
      next = (current + FIELD_COUNT - 1) % FIELD_COUNT;
    } else if (event.key == TQHELP_KEY_BACKSPACE) {
      size_t length = strlen(fields[current].text);
      if (length > 0) fields[current].text[length - 1] = '\0';
      draw_field(current, current);
    } else if (event.key >= 0x20 && event.key < 0x100) {
      size_t length = strlen(fields[current].text);
      if (length < FIELD_WIDTH) {
        fields[current].text[length] = (char)event.key;
        fields[current].text[length + 1] = '\0';
      }
      draw_field(current, current);
    }
    if (next != current) {
      int before = current;
      current = next;
      draw_field(before, current);
      draw_field(current, current);
    }
  }
  tqhelp_screen_end();
  tqhelp_close(help);
  return 0;
}
