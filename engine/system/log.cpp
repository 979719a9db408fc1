/*
 * Keeps a log path, empty while logging is off, and the byte offset for the next line. LogInit
 * sets both. Each Log call reopens the file, seeks to the offset or wraps back, writes one stamped
 * line and keeps where it ended. LogEscape touches no state.
 */
#include "engine/system/log.h"

#include "engine/base/string.h"
#include "engine/os/fs.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

constexpr uint32_t kWrapAbove = 102400;
constexpr uint32_t kWrapTo = 51200;
constexpr const char* kWrapMarker =
    "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";

TString gLogFile;  // empty while logging is off
uint32_t gWritePos = 0;

TString TimeText()
{
    std::time_t now = std::time(nullptr);
    char text[64];
    const std::tm* local = std::localtime(&now);
    // localtime can give null, and strftime gives 0 when the text does not fit; either way the
    // stamp is "?".
    if (!local || !std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", local))
        return TString("?");
    return TString(text);
}

const char* NamedEscape(unsigned char byte)
{
    switch (byte) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\\': return "\\\\";
    default: return nullptr;
    }
}

} // namespace

void LogInit(const char* folder)
{
    if (!folder) {
        gLogFile = TString();
        return;
    }
    std::error_code ignored;
    OsMakeFolder(folder);
    gLogFile = TString(folder) + "/logfile.txt";
    // The error_code form reports a missing old log instead of throwing.
    std::filesystem::remove(gLogFile.CStr(), ignored);
    gWritePos = 0;
}

void Log(const char* format, ...)
{
    if (gLogFile.IsEmpty())
        return;
    // "r+b" keeps the contents and allows seeking, but fails while the file does not exist, as
    // right after LogInit.
    FILE* file = std::fopen(gLogFile.CStr(), "r+b");
    if (!file)
        file = OsCreateFile(gLogFile.CStr());
    if (!file)
        return;  // nowhere to report it

    va_list args;
    va_start(args, format);
    TString line = TimeText() + ": " + TString::FormatV(format, args) + '\n';
    va_end(args);

    // The check runs before writing, so the file may pass 102,400 bytes by one line. At offset
    // 102,450 the next line follows the marker written at 51,200.
    if (gWritePos > kWrapAbove) {
        std::fseek(file, kWrapTo, SEEK_SET);
        gWritePos = kWrapTo;
        std::fputs(kWrapMarker, file);
    } else {
        std::fseek(file, static_cast<long>(gWritePos), SEEK_SET);
    }
    std::fwrite(line.CStr(), 1, static_cast<size_t>(line.Length()), file);
    long end = std::ftell(file);
    if (end >= 0)
        gWritePos = static_cast<uint32_t>(end);
    std::fclose(file);
}

TString LogEscape(const char* text)
{
    static const char kHex[] = "0123456789abcdef";
    TString out;
    // A null text gives an empty result, and bytes from 0x80 up pass unchanged. Byte 0x07 has no
    // name, so kHex[0] and kHex[7] make "\x07".
    for (const char* at = text; at && *at; ++at) {
        auto byte = static_cast<unsigned char>(*at);
        if (const char* named = NamedEscape(byte)) {
            out += named;
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

// The overlay shows these as memory figures; the log keeps no such counts.
int GetLogWrapCount()
{
    return 0;
}

int GetLogLineCount()
{
    return 0;
}
