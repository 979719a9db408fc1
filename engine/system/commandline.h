#pragma once

#include "engine/base/string.h"

#include <cstdint>
#include <string>

// The command-line text (arguments without the program name), kept once for the whole process.
// Switches are found by a plain, case-sensitive substring search anywhere in the text.

// Joins arguments into one text, an argument with blanks in double quotes.
TString JoinCommandLine(int argc, const char* const* argv);

void SetCommandLineText(const TString& text);
const TString& GetCommandLineText();

bool HasSwitch(const TString& commandLine, const char* name);

// True when the command line holds "-pq=".
bool IsHostedMode();

// "-wnd=" followed by a hexadecimal handle. False when the switch is absent; a present switch
// with no number gives handle 0.
bool GetHostWindowSwitch(const TString& commandLine, uintptr_t& handle);

// "--cheat", one separator character, then the code up to the first blank.
bool GetCheatCodeSwitch(const TString& commandLine, TString& code);

// "-wd=" followed by a folder in double quotes or up to the first blank.
bool GetWorkingFolderSwitch(const TString& commandLine, TString& folder);

// "-host=" followed by a program name up to the first white space (at most 259 bytes); empty
// without the switch.
TString GetHostProgram(const TString& commandLine);

// Every key=value pair after "options=" becomes a setting. Pairs are separated by "&" or one
// blank; two blanks, a following argument starting with "-" or a pair without "=" end the list.
void ApplyCommandLineOptions(const TString& commandLine);

// Loads "qxHarness.dll" from the program's folder, when it is there, and lets its hook replace
// the command-line text. True when a hook ran. The folder must be absolute; the one-argument form
// takes the running program's own.
bool LoadTestHarness(TString& commandLine, const std::string& programFolder);
bool LoadTestHarness(TString& commandLine);

// Tells the harness (when one gave a window) that the game has ended.
void NotifyTestHarnessQuit();
