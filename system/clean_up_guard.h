// What a run undoes when it cannot end normally: on SIGINT, SIGTERM, SIGHUP
// and SIGQUIT, and when memory runs out. The run tells the guard what to
// clean as it goes (temporary files to delete, a file to empty, a file to
// leave holding given bytes) and what to say when memory runs out; the
// clean-up then does that with async-signal-safe calls alone, and the
// program ends: by the same signal, or with the message and its status.
//
// One guard serves the process (signal dispositions are the process's);
// what it is told lives in file-local state that the handlers read.
#pragma once

#include <cstddef>

namespace tqsys {

struct GuardSettings {
  // Written to standard error, whole, when an allocation fails; then the
  // clean-up, and the program exits with out_of_memory_status.
  const char* out_of_memory_line = "Cannot allocate memory\n";
  int out_of_memory_status = 1;
  // A write into a closed pipe fails with EPIPE instead of ending the
  // program by SIGPIPE.
  bool ignore_broken_pipe = false;
};

// From the start of a run: the four signals clean up (unless they were
// ignored when the program started, as in a background job or under
// nohup), SIGXFSZ is ignored so that a write past the file size limit fails
// as an error of its own, and a failed allocation ends the run. The line
// must live until guard_end.
void guard_begin(const GuardSettings& settings);
// Puts the signal dispositions and the allocation failure handling back as
// they were and forgets every file.
void guard_end();
// Whether guard_begin is in force.
bool guard_armed();

// A temporary file, deleted while `name` still stands for the file open on
// fd (the name must live until it is forgotten). Returns a slot for
// guard_forget_temporary, -1 when every slot is taken (the file is then not
// cleaned up).
int guard_temporary(const char* name, int fd);
void guard_forget_temporary(int slot);

// A file emptied at the clean-up: nothing of it was there before the run.
// The guard keeps a descriptor of its own, so the caller may close its own.
// -1: none.
void guard_empty(int fd);
// A file left holding `bytes` at the clean-up (both must live until
// guard_end): through the descriptor given by guard_rewrite_file once the
// run has made it, else made anew under its name.
void guard_rewrite(const char* name, const char* bytes, std::size_t length);
void guard_rewrite_file(int fd);

// The clean-up itself, with nothing but async-signal-safe system calls.
void guard_clean_up();

}  // namespace tqsys
