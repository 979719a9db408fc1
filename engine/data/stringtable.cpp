/*
 * Builds a label-to-text table from spreadsheet-style XML, which may be plain or zxml-compressed,
 * and fills in placeholders when a text is looked up. Load clears the table and LoadMore adds to
 * it, so a later file overrides earlier labels. ParseRows takes the first two Data cells of each
 * Row as label and text. Lookup expands "%n%" arguments and "%LABEL%" references, and any failed
 * expansion returns the "#####" marker instead of partial text.
 */
#include "engine/data/stringtable.h"

#include <algorithm>
#include <string_view>

#include "engine/files/file.h"
#include "engine/files/xmlnode.h"
#include "engine/system/log.h"

namespace {

const char kMissing[] = "#####";

// Decodes the five named entities and decimal references (the low 8 bits of the number);
// any other "&" stays as it is.
TString DecodeXmlEntities(std::string_view text)
{
    static const struct {
        std::string_view name;
        char byte;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    TString out;
    for (size_t i = 0; i < text.size();) {
        std::string_view rest = text.substr(i);
        bool decoded = false;
        for (const auto& entity : kNamed) {
            if (rest.substr(0, entity.name.size()) == entity.name) {
                out += entity.byte;
                i += entity.name.size();
                decoded = true;
                break;
            }
        }
        // A decimal reference must end in ';' to be decoded, so "&#65;" gives 'A', "&#321;" also
        // gives 'A' (321 & 0xFF is 65), and "&#65" is copied unchanged.
        if (!decoded && rest.size() > 3 && rest[1] == '#' && rest[2] >= '0' && rest[2] <= '9') {
            size_t end = 2;
            unsigned value = 0;
            while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9')
                value = value * 10 + static_cast<unsigned>(rest[end++] - '0');
            if (end < rest.size() && rest[end] == ';') {
                out += static_cast<char>(value & 0xFF);
                i += end + 1;
                decoded = true;
            }
        }
        if (!decoded)
            out += text[i++];
    }
    return out;
}

// Reads the next cell of a row: its text and the position reading continues at. False when the
// row has no further cell.
bool ReadCell(std::string_view text, size_t& pos, size_t rowEnd, TString& cell)
{
    size_t data = text.find("<Data", pos);
    if (data == std::string_view::npos || data >= rowEnd)
        return false;
    // The cell's text runs from just after the '>' that closes the Data tag up to the next '<'. If
    // there is no later '<', it runs to the end of the text.
    size_t open = text.find('>', data);
    size_t start = open == std::string_view::npos ? text.size() : open + 1;
    size_t close = text.find('<', start);
    size_t end = close == std::string_view::npos ? text.size() : close;
    cell = DecodeXmlEntities(text.substr(start, end - start));
    pos = close == std::string_view::npos ? text.size() : close + 1;
    return true;
}

// The argument an escape of digits names. Leading zeros do not count ("%01%" is argument 1); a
// number too long to read names no argument (0).
int ArgumentNumber(const TString& digits)
{
    int first = 0;
    // At least one digit is always kept, so "000" reads as 0, which Expand rejects because
    // arguments are numbered 1 to 5.
    while (first < digits.Length() - 1 && digits.At(first) == '0')
        ++first;
    int length = digits.Length() - first;
    return length > 9 ? 0 : digits.Substr(first, length).ToInt();
}

bool IsDigits(const TString& text)
{
    if (text.IsEmpty())
        return false;
    for (int i = 0; i < text.Length(); ++i) {
        if (text.At(i) < '0' || text.At(i) > '9')
            return false;
    }
    return true;
}

}  // namespace

bool TStringTable::Load(const TString& fileName)
{
    mTexts.clear();
    return LoadMore(fileName);
}

bool TStringTable::LoadMore(const TString& fileName)
{
    // Returns false only when the file cannot be opened. A negative size reads as empty, and a
    // short read keeps just the bytes actually read.
    TFile* file = FileOpen(fileName.CStr(), kFileRead);
    if (!file) {
        Log("ERROR: string file '%s' cannot be opened", fileName.CStr());
        return false;
    }
    std::string data(static_cast<size_t>(std::max(FileSize(file), 0)), '\0');
    int read = data.empty() ? 0 : FileRead(file, data.data(), static_cast<int>(data.size()));
    FileClose(file);
    data.resize(static_cast<size_t>(std::max(read, 0)));
    return LoadFromMemory(data.data(), static_cast<int>(data.size()));
}

bool TStringTable::LoadFromMemory(const char* data, int size)
{
    // Plain text always counts as loaded, even when it holds no rows. Only a failed inflation
    // returns false, and then the table is left as it was.
    if (!IsZxml(data, static_cast<size_t>(std::max(size, 0)))) {
        ParseRows(data, size);
        return true;
    }
    std::string text;
    if (!InflateZxml(data, static_cast<size_t>(size), text))
        return false;
    ParseRows(text.data(), static_cast<int>(text.size()));
    return true;
}

void TStringTable::ParseRows(const char* data, int length)
{
    std::string_view text(data, static_cast<size_t>(std::max(length, 0)));
    // Text stops at a zero byte, whatever the file holds after it.
    text = text.substr(0, text.find('\0'));
    size_t row = text.find("<Row");
    while (row != std::string_view::npos) {
        size_t next = text.find("<Row", row + 4);
        size_t rowEnd = next == std::string_view::npos ? text.size() : next;
        size_t pos = row;
        TString label;
        TString value;
        // A row with no Data cell is skipped. A row with only a label stores an empty text. A
        // repeated label keeps the last row's text.
        if (ReadCell(text, pos, rowEnd, label)) {
            ReadCell(text, pos, rowEnd, value);
            mTexts[label] = value;
        }
        row = next;
    }
}

TString TStringTable::Lookup(const TString& label, const TString& a1, const TString& a2, const TString& a3,
    const TString& a4, const TString& a5) const
{
    const TString arguments[5] = {a1, a2, a3, a4, a5};
    auto found = mTexts.find(label);
    TString result;
    if (found == mTexts.end() || !Expand(label, found->second, arguments, result)) {
        Log(" ##### : Missing string for label '%s'", label.CStr());
        return kMissing;
    }
    return result;
}

bool TStringTable::Expand(const TString& label, const TString& text, const TString* arguments, TString& result) const
{
    for (int i = 0; i < text.Length();) {
        if (text.At(i) != '%') {
            result += text.At(i++);
            continue;
        }
        // With no closing '%', the escape is taken to run to the end of the text, and afterwards
        // reading resumes just after the lone '%'.
        int close = text.FindChar('%', 0, i + 1);
        int next = close;
        if (close < 0) {
            Log("Non-matched percent (%%) escape found in string %s, '%s'", label.CStr(), text.CStr());
            close = text.Length();
            next = i;
        }
        TString content = text.Substr(i + 1, close - i - 1);
        // "%%" gives a literal percent sign. Any other content that is not all digits is looked up
        // as a label.
        if (content.IsEmpty()) {
            result += '%';
        } else if (IsDigits(content)) {
            int n = ArgumentNumber(content);
            if (n < 1 || n > 5 || !InsertArgument(arguments[n - 1], result))
                return false;
        } else if (!InsertLabel(content, result)) {
            return false;
        }
        i = next + 1;
    }
    return true;
}

bool TStringTable::InsertArgument(const TString& argument, TString& result) const
{
    // An argument can itself be an escape. "%%" gives '%', "%NAME%" gives that label's text, and
    // any other argument starting with '%' makes the whole lookup fail.
    if (argument.At(0) != '%') {
        result += argument;
        return true;
    }
    if (argument == TString("%%")) {
        result += '%';
        return true;
    }
    int length = argument.Length();
    if (length > 2 && argument.At(length - 1) == '%')
        return InsertLabel(argument.Substr(1, length - 2), result);
    return false;
}

bool TStringTable::InsertLabel(const TString& label, TString& result) const
{
    auto found = mTexts.find(label);
    if (found == mTexts.end())
        return false;
    // The inserted text is copied as it is and not expanded again, so escapes inside a referenced
    // label stay literal.
    result += found->second;
    return true;
}

void TStringTable::ForEachFlashLabel(TFlashLabels& list) const
{
    size_t before = list.size();
    for (const auto& [label, text] : mTexts) {
        if (label.Substr(0, 6) == TString("FLASH_"))
            list.emplace_back(label, text);
    }
    // The fallback pattern is used only when no "FLASH_" label was found in this call. It accepts
    // labels whose first number reads, so both "flash3_1" and "flash12" qualify.
    if (list.size() != before)
        return;
    for (const auto& [label, text] : mTexts) {
        int first = 0;
        int second = 0;
        if (std::sscanf(label.CStr(), "flash%2d_%2d", &first, &second) >= 1)
            list.emplace_back(label, text);
    }
}
