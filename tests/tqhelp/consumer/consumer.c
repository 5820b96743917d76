/* A program from outside the project: it knows only the installed header
 * and library. It opens the help file, finds the page by its title, shows
 * it with the terminal handed over, and then tells whether the terminal's
 * settings and its own signal handler are as they were, on standard error
 * (standard input and output are the terminal). */
#define _POSIX_C_SOURCE 200809L
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <tqhelp.h>
#include <unistd.h>

static volatile sig_atomic_t handled = 0;

static void on_usr1(int sig) {
  (void)sig;
  handled = 1;
}

int main(int argc, char **argv) {
  struct termios before, after;
  struct sigaction action;
  int error, page, shown;
  tqhelp_file *help;
  if (argc != 3) {
    fprintf(stderr, "usage: consumer FILE.hlp TITLE\n");
    return 2;
  }
  help = tqhelp_open(argv[1], &error);
  if (help == NULL) {
    fprintf(stderr, "open: %s\n", tqhelp_strerror(error));
    return 1;
  }
  page = tqhelp_find_page(help, argv[2]);
  memset(&action, 0, sizeof action);
  action.sa_handler = on_usr1;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, NULL);
  tcgetattr(STDIN_FILENO, &before);

  shown = tqhelp_show(help, page);

  tcgetattr(STDIN_FILENO, &after);
  raise(SIGUSR1);
  fprintf(stderr, "page=%d shown=%d of %d\n", page, shown, tqhelp_page_count(help));
  fprintf(stderr, "modes=%s\n", memcmp(&before, &after, sizeof before) == 0 ? "same" : "changed");
  fprintf(stderr, "handler=%s\n", handled ? "ours" : "lost");
  fprintf(stderr, "nested=%d\n", tqhelp_show(NULL, 0));
  tqhelp_close(help);
  return 0;
}
