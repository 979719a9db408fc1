/*
 * Builds, stores and parses the single command-line string the engine reads its switches from.
 * JoinCommandLine turns argv into one line, and SetCommandLineText keeps it in a global that
 * IsHostedMode reads. Switches are found by plain substring search, so a name matches anywhere in
 * the text, even inside another argument's value. LoadTestHarness loads a module from the program
 * folder and lets its hook rewrite the command line and return a window. The module is kept so
 * that NotifyTestHarnessQuit can later send that window a quit message.
 */
#include "engine/system/commandline.h"

#include "engine/os/messages.h"
#include "engine/os/module.h"
#include "engine/os/process.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"

#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

constexpr char kHarnessFile[] = "qxHarness.dll";
// GetHostProgram truncates the program name to this many characters.
constexpr size_t kMaxHostProgram = 259;

TString gCommandLine;

// The harness module stays loaded for the rest of the process; the window is whatever its hook
// returned.
os::TModule* gHarness = nullptr;
uintptr_t gHarnessWindow = 0;

using THarnessHook = uintptr_t (*)(const char** commandLine);
using THarnessMessage = void (*)(uintptr_t window, uint32_t message, uint64_t wParam,
                                 int64_t lParam);

// The view ends at the first NUL of the text.
std::string_view View(const TString& text) { return std::string_view(text.CStr()); }

// The text after the first occurrence of `name`, or false.
bool After(const TString& commandLine, const char* name, std::string_view& rest)
{
    std::string_view text = View(commandLine);
    // Only the first occurrence counts, and it may sit inside a longer word; for example, "x-wd="
    // matches "-wd=".
    size_t at = text.find(name);
    if (at == std::string_view::npos)
        return false;
    rest = text.substr(at + std::string_view(name).size());
    return true;
}

// Copies exactly the view's characters, so the result is independent of the command line it came
// from.
TString ToTString(std::string_view text) { return TString(text.data(), int(text.size())); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

TString JoinCommandLine(int argc, const char* const* argv)
{
    std::string text;
    // Starts at 1, skipping argv[0].
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (!text.empty())
            text += ' ';
        // Only arguments with a blank and no double quote are quoted; one that already contains a
        // quote is appended as it stands.
        bool quote = argument.find_first_of(" \t") != std::string_view::npos &&
                     argument.find('"') == std::string_view::npos;
        // A switch with a quoted value keeps its name outside the quotes ("-wd=" reads them).
        size_t eq = argument.find('=');
        // The first blank must come after '='. For example, "-wd=/my games" becomes -wd="/my
        // games", while "my file" becomes "my file" in quotes.
        if (quote && eq != std::string_view::npos && argument[0] == '-' &&
            argument.find_first_of(" \t") > eq) {
            text.append(argument.substr(0, eq + 1));
            text += '"';
            text.append(argument.substr(eq + 1));
            text += '"';
        } else if (quote) {
            text += '"';
            text.append(argument);
            text += '"';
        } else {
            text.append(argument);
        }
    }
    return ToTString(text);
}

void SetCommandLineText(const TString& text) { gCommandLine = text; }

const TString& GetCommandLineText() { return gCommandLine; }

bool HasSwitch(const TString& commandLine, const char* name)
{
    return View(commandLine).find(name) != std::string_view::npos;
}

bool IsHostedMode() { return HasSwitch(gCommandLine, "-pq="); }

bool GetHostWindowSwitch(const TString& commandLine, uintptr_t& handle)
{
    std::string_view rest;
    if (!After(commandLine, "-wnd=", rest))
        return false;
    // Accepts hex digits and x, so "-wnd=0x1A2B next" parses as 0x1A2B. With no digits the handle
    // is 0, yet the function still returns true.
    std::string digits(rest.substr(0, rest.find_first_not_of("0123456789abcdefABCDEFxX")));
    handle = uintptr_t(std::strtoull(digits.c_str(), nullptr, 16));
    return true;
}

bool GetCheatCodeSwitch(const TString& commandLine, TString& code)
{
    std::string_view rest;
    if (!After(commandLine, "--cheat", rest) || rest.empty())
        return false;
    // The one character after "--cheat" is skipped whatever it is; "--cheat=abc def" gives "abc".
    rest.remove_prefix(1); // the separator
    code = ToTString(rest.substr(0, rest.find(' ')));
    return true;
}

bool GetWorkingFolderSwitch(const TString& commandLine, TString& folder)
{
    std::string_view rest;
    if (!After(commandLine, "-wd=", rest))
        return false;
    // A quoted value runs to the closing quote, or to the end if there is none, which matches
    // JoinCommandLine's "-wd=" quoting.
    if (!rest.empty() && rest[0] == '"') {
        rest.remove_prefix(1);
        folder = ToTString(rest.substr(0, rest.find('"')));
    } else {
        folder = ToTString(rest.substr(0, rest.find(' ')));
    }
    return true;
}

TString GetHostProgram(const TString& commandLine)
{
    std::string_view rest;
    if (!After(commandLine, "-host=", rest))
        return TString();
    // The value ends at the first whitespace character.
    rest = rest.substr(0, rest.find_first_of(" \t\r\n\v\f"));
    return ToTString(rest.substr(0, kMaxHostProgram));
}

void ApplyCommandLineOptions(const TString& commandLine)
{
    std::string_view rest;
    if (!After(commandLine, "options=", rest))
        return;
    // Pairs are separated by '&' or a blank, and parsing ends at a blank or '-'. "options=a=1&b=2
    // -x" sets a and b, but "options=a=1 c=3" also sets c.
    while (!rest.empty() && !IsBlank(rest[0]) && rest[0] != '-') {
        size_t eq = rest.find('=');
        std::string_view key = rest.substr(0, eq);
        // A following argument without "=" is not a pair.
        if (eq == std::string_view::npos || key.find_first_of(" \t") != std::string_view::npos)
            return;
        rest.remove_prefix(eq + 1);
        size_t end = rest.find_first_of("& \t");
        std::string_view value = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        SetSetting(ToTString(key), ToTString(value));
    }
}

bool LoadTestHarness(TString& commandLine, const std::string& programFolder)
{
    // Only an absolute folder is accepted, and a non-empty one, so path.back() below is valid.
    if (programFolder.empty() || programFolder[0] != '/')
        return false;
    std::string path = programFolder;
    if (path.back() != '/')
        path += '/';
    path += kHarnessFile;
    std::string error;
    auto module = os::TModule::Load(path, &error);
    // A load failure returns false without logging.
    if (!module)
        return false;
    auto hook = reinterpret_cast<THarnessHook>(module->Symbol("TestHook"));
    if (!hook) {
        Log("Test harness %s has no TestHook", path.c_str());
        return false;
    }
    const char* text = commandLine.CStr();
    // The hook may replace the text pointer; a null pointer becomes an empty command line.
    gHarnessWindow = hook(&text);
    // Copied at once: the harness may hand over a buffer it reuses.
    commandLine = TString(text ? text : "");
    delete gHarness; // an earlier harness: this load holds its own reference to the file
    gHarness = module.release();
    return true;
}

bool LoadTestHarness(TString& commandLine)
{
    std::string program = os::GetProgramFile();
    // A program path without '/' yields an empty folder, so no harness is loaded.
    return LoadTestHarness(commandLine, program.substr(0, program.rfind('/') + 1));
}

void NotifyTestHarnessQuit()
{
    // Sends nothing unless a harness is loaded and its hook returned a nonzero window.
    if (!gHarness || gHarnessWindow == 0)
        return;
    // Looked up on each call; a harness without this export receives no message.
    auto deliver = reinterpret_cast<THarnessMessage>(gHarness->Symbol("TestHookMessage"));
    if (deliver)
        deliver(gHarnessWindow, os::kMsgQuit, 0, 0);
}
