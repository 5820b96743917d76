# Shared by the quiet scripts (sourced): a progress line, redrawn in place,
# only when someone watches a terminal, and a command run with its output
# in a log file.
tty=0
[ -t 1 ] && tty=1
progress() { [ $tty -eq 1 ] && printf '\r\033[K%s' "$1"; return 0; }
progress_end() { [ $tty -eq 1 ] && printf '\r\033[K'; return 0; }

# Runs a command with its output in a log file; while it runs, shows the
# last progress mark that $2 finds in the log.
logged() {
  local log=$1 mark=$2
  shift 2
  "$@" >"$log" 2>&1 &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    progress "$($mark "$log")"
    sleep 0.3
  done
  progress_end
  wait "$pid"
}
