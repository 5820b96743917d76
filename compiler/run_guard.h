// What a compile undoes when it cannot end normally: on SIGINT, SIGTERM,
// SIGHUP and SIGQUIT, and when memory runs out. The files are then left as
// a failed compile leaves them (the help file empty, a header that was begun
// holding its head line only, the run's own "TQC_.TMP" deleted), and the
// program ends: by the same signal, or with the error report and status 1.
// The compile's files are told to the system's clean-up guard here.
#pragma once

#include <cstddef>

#include "compiler/file_io.h"

namespace tqc {

// From the start of a run: the four signals clean up (unless they were
// ignored when the program started), SIGXFSZ and SIGPIPE are ignored so that
// a write past the file size limit or into a closed pipe fails as an error
// of its own, and a failed allocation ends the run with
// out_of_memory_report on standard error (the text must live until
// guard_run_end).
void guard_run_begin(const char* out_of_memory_report);
// Puts the signal dispositions and the allocation failure handling back as
// they were and forgets the files.
void guard_run_end();

// The temporary file this run opened under name (NO_FILE: none; the name
// must live until guard_run_end); it is deleted only while its name still
// stands for it.
void guard_temp_file(FileHandle file, const char* name);
// The help file, once this run has made it.
void guard_help_file(FileHandle file);
// The header file that this run will write once the help file is made: its
// name and head line, which the guard keeps pointing at (they must live
// until guard_run_end). A header left without page lines is made from them.
void guard_header(const char* name, const char* head_line, std::size_t head_length);
// The header file, once this run has made it.
void guard_header_file(FileHandle file);

}  // namespace tqc
