#pragma once

#include "engine/base/string.h"

// The engine's one log file, "logfile.txt" in the folder given to LogInit. Each line is the local
// time, ": " and the message. The file is deleted at start and wraps in place: once it grows past
// 102,400 bytes, writing goes on at byte 51,200 behind a marker line, so the start-up lines stay.

// With a folder: creates it when missing, deletes an old log and starts at byte 0. With null:
// logging is off. The folder and the log are open to their owner only.
void LogInit(const char* folder);

// Writes one line; the file is opened and closed for each, so it is complete after every call.
// Pass text that may hold a percent sign as an argument ("%s"), never as the format.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Text from outside (the network) for a log line: control bytes and the backslash become escapes
// ("\n", "\x1b", "\\"), so the text can neither start a line of its own nor hide what it is.
TString LogEscape(const char* text);

// Figures shown by the debug overlay; nothing changes them from 0.
int GetLogWrapCount();
int GetLogLineCount();
