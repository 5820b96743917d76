/* tqhelp.h: context help inside your own program.
 *
 * A program opens a help file made by tqc once, and shows its help window
 * at the page that fits what the user is doing (the page numbers come from
 * the header that `tqtool header` writes). The window works as in tqview:
 * links, Alt+F1 back, Ctrl+PgUp/PgDn, scroll arrows and the mouse; Esc
 * closes it, and tqhelp_show returns the page shown last.
 *
 * Two ways to host it:
 *  - a program that draws the PC text screen through tqhelp_screen_*: the
 *    help window opens over its screen and gives it back cell for cell;
 *  - a program on any other terminal library: it hands the terminal over
 *    (curses: def_prog_mode(); endwin();), calls tqhelp_show, which sets the
 *    terminal up and gives it back as it found it, then repaints
 *    (curses: reset_prog_mode(); refresh();).
 *
 * The library never exits and never prints. All of its state is in what
 * the calls hand over, except the one PC screen. One help window at a time;
 * single-threaded: call it from one thread only.
 *
 * Link with `pkg-config --cflags --libs tqhelp`, or in CMake
 * find_package(TqHelp) and the target TqHelp::tqhelp. See tqhelp(3).
 */
#ifndef TQHELP_H
#define TQHELP_H

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes: always negative, so that a page number (0 up) and an error
 * never look alike. */
#define TQHELP_E_NO_FILE (-1)        /* the file cannot be opened, or is not a regular file */
#define TQHELP_E_NOT_HELP_FILE (-2)  /* the file is not a help file made by tqc */
#define TQHELP_E_DAMAGED (-3)        /* a help file, but without pages, or cut short */
#define TQHELP_E_NO_MEMORY (-4)      /* the memory for the help file or the window cannot be had */
#define TQHELP_E_INVALID (-5)        /* a NULL handle or title where one is needed */
#define TQHELP_E_PAGE_RANGE (-6)     /* no page of that number */
#define TQHELP_E_WINDOW_OPEN (-7)    /* a help window is open already */
#define TQHELP_E_NO_TERMINAL (-8)    /* no usable terminal, or it went away while in use */
#define TQHELP_E_SCREEN_STARTED (-9) /* tqhelp_screen_start while the screen is started */

typedef struct tqhelp_file tqhelp_file;

/* Reads and checks the help file as tqview does. On success a handle for
 * the other calls; on failure NULL, with the TQHELP_E_* code in *error
 * (error may be NULL). The file stays open until tqhelp_close: each page's
 * text is read from it when the page is shown. */
tqhelp_file* tqhelp_open(const char* path, int* error);

/* A short English description of a TQHELP_E_* code ("" is never returned;
 * an unknown code gives "unknown error"). The text is static. */
const char* tqhelp_strerror(int error);

/* The number of pages (at least 1), or TQHELP_E_INVALID for NULL. */
int tqhelp_page_count(const tqhelp_file* file);

/* The title of page `page` as the help file holds it (bytes of the PC
 * character set, up to 31 of them, "" for a page without a title); NULL
 * for a NULL handle or a page that does not exist. Valid until
 * tqhelp_close. */
const char* tqhelp_page_title(const tqhelp_file* file, int page);

/* The first page whose title equals `title` byte for byte, as a link finds
 * its page; -1 when there is none, TQHELP_E_INVALID for a NULL argument. */
int tqhelp_find_page(const tqhelp_file* file, const char* title);

/* Opens the help window at `page` and returns when the user closes it (Esc,
 * or a right click), with the number of the page shown last, so that the
 * next call can open there. Or a negative TQHELP_E_* code, with nothing
 * shown: TQHELP_E_INVALID, TQHELP_E_PAGE_RANGE, TQHELP_E_WINDOW_OPEN,
 * TQHELP_E_DAMAGED (the file no longer holds every page it had when it was
 * opened), TQHELP_E_NO_TERMINAL, TQHELP_E_NO_MEMORY.
 * With the PC screen started (tqhelp_screen_start) the window opens over it
 * and the screen is given back exactly. Otherwise the terminal is taken for
 * the call: the window opens over an empty screen, and the terminal's modes,
 * cursor and signal dispositions are given back as they were. A signal that
 * ends the program while the window is open leaves the terminal restored,
 * and then reaches the program's own handler, if it set one. */
int tqhelp_show(tqhelp_file* file, int page);

/* Closes the file and frees the handle; NULL is ignored. Refused (nothing
 * is done) while the handle's window is open. */
void tqhelp_close(tqhelp_file* file);

/* ---- The PC text screen, for programs that draw through it ----
 *
 * 80 x 25 cells, each a character of the PC character set (code page 437)
 * and an attribute: foreground colour in bits 0-3, background in bits 4-6,
 * blink in bit 7 (0x1F is bright white on blue). Columns 0-79, rows 0-24.
 * Writes outside the screen are ignored. What is written goes out to the
 * terminal when the program waits for an event. */

/* Takes the terminal: raw input, the alternate screen, mouse reports,
 * handlers that give the terminal back on every way out (normal end, a
 * signal, a crash). Clears the screen to attribute 0x07. 0, or
 * TQHELP_E_NO_TERMINAL, TQHELP_E_SCREEN_STARTED. */
int tqhelp_screen_start(void);

/* Gives the terminal back as tqhelp_screen_start found it, its signal
 * dispositions included. Does nothing when the screen is not started. */
void tqhelp_screen_end(void);

/* Writes one cell. */
void tqhelp_screen_put(int col, int row, unsigned char character, unsigned char attribute);

/* Writes the bytes of `text` (PC characters) from (col, row) to the right,
 * as far as the row goes; returns the column after the last one written. */
int tqhelp_screen_text(int col, int row, const char* text, unsigned char attribute);

/* Fills the rectangle from (left, top) to (right, bottom), both included. */
void tqhelp_screen_fill(int left, int top, int right, int bottom, unsigned char character,
                        unsigned char attribute);

/* The cell at (col, row): its character in bits 0-7, its attribute in bits
 * 8-15; -1 outside the screen or before tqhelp_screen_start. */
int tqhelp_screen_get(int col, int row);

/* The text cursor: its place, and its shape. */
#define TQHELP_CURSOR_HIDDEN 0
#define TQHELP_CURSOR_UNDERLINE 1
#define TQHELP_CURSOR_BLOCK 2
void tqhelp_screen_cursor(int col, int row);
void tqhelp_screen_cursor_shape(int shape);

/* Events. A key is its PC key code: the ASCII code, or 256 plus the scan
 * code for a key without one (the function and cursor keys). */
#define TQHELP_EVENT_KEY 0
#define TQHELP_EVENT_LEFT_CLICK 1
#define TQHELP_EVENT_RIGHT_CLICK 2
#define TQHELP_EVENT_MIDDLE_CLICK 3

#define TQHELP_KEY_TAB 0x009
#define TQHELP_KEY_ENTER 0x00D
#define TQHELP_KEY_ESC 0x01B
#define TQHELP_KEY_BACKSPACE 0x008
#define TQHELP_KEY_SHIFT_TAB 0x10F
#define TQHELP_KEY_F1 0x13B
#define TQHELP_KEY_F2 0x13C
#define TQHELP_KEY_F10 0x144
#define TQHELP_KEY_HOME 0x147
#define TQHELP_KEY_UP 0x148
#define TQHELP_KEY_PGUP 0x149
#define TQHELP_KEY_LEFT 0x14B
#define TQHELP_KEY_RIGHT 0x14D
#define TQHELP_KEY_END 0x14F
#define TQHELP_KEY_DOWN 0x150
#define TQHELP_KEY_PGDN 0x151
#define TQHELP_KEY_DELETE 0x153
#define TQHELP_KEY_ALT_F1 0x168

typedef struct tqhelp_event {
  int kind; /* TQHELP_EVENT_* */
  int key;  /* for TQHELP_EVENT_KEY: the key code */
  int col;  /* for a click: the cell clicked */
  int row;
} tqhelp_event;

/* Shows the screen and waits for the next key or click. 0, or
 * TQHELP_E_INVALID for NULL, TQHELP_E_NO_TERMINAL when the screen is not
 * started. */
int tqhelp_screen_event(tqhelp_event* event);

#ifdef __cplusplus
}
#endif

#endif /* TQHELP_H */
