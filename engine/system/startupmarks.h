#pragma once

// Milestones of the program's start for bench/startup. With OSTRAND_STARTUP_MARKS set in the
// environment, the first mark of each name writes "startup: NAME SECONDS" to standard error,
// SECONDS read from the monotonic clock that the benchmark reads too; otherwise marks do nothing.
void MarkStartup(const char* name);
