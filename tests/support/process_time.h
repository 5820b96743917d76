// How much processor time a running process has used, for the checks that a
// waiting program does not keep a core busy.
#pragma once

// User and system time of process pid so far, in seconds; -1 when it cannot
// be read.
double process_cpu_seconds(int pid);
