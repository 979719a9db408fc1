/*
 * Builds the credits screen. ReadStyle takes timing, layout and colours from the window style, and
 * Init splits the file into three column texts and makes one text layout for each. Each draw turns
 * the time since the first draw into one scroll line shared by all three columns. Animate marks
 * the window manager dirty on every tick so the scroll keeps moving, and the destructor deletes
 * the layouts.
 */
#include "game/screens/credits.h"

#include <cstring>

#include "engine/files/file.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/textlayout.h"
#include "engine/platform/platform.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowstyle.h"

namespace {

constexpr int kDefaultFontSize = 16;
constexpr int kLineBytes = 1024;
constexpr int kCentredLines = 1;

TString ColorText(const TColor& color)
{
    // Each channel is scaled to 0 to 255, truncated and masked to one byte, then written as two
    // hex digits; e.g. (1, 0.5, 0, 1) gives "ff7f00ff".
    auto byte = [](float value) { return static_cast<unsigned>(static_cast<int>(value * 255)) & 0xffu; };
    return TString::Format("%02x%02x%02x%02x", byte(color.r), byte(color.g), byte(color.b), byte(color.a));
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Only a real line end goes; a piece of an overlong line or a last line without one keeps its
// last character.
void DropLineEnd(char* line)
{
    size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\n') {
        line[--length] = 0;
        if (length > 0 && line[length - 1] == '\r')
            line[--length] = 0;
    }
}

}  // namespace

TString FormatCreditsLine(const TString& line, const TString& headerColor)
{
    const char* begin = line.CStr();
    const char* end = begin + line.Length();
    // Blanks and tabs are trimmed from both ends before markup is added, e.g. "  [Art] Team "
    // becomes a header-coloured "Art", then " Team" and a line break.
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    TString out;
    for (const char* c = begin; c < end; ++c) {
        if (*c == '[')
            out += TString("<font color='") + headerColor + "'>";
        else if (*c == ']')
            out += "</font>";
        else
            out += TString(c, 1);
    }
    return out + "\n";
}

void ReadCreditsColumns(const TString& name, const TString& headerColor, TString columns[3])
{
    TFile* file = name.Length() > 0 ? FileOpen(name.CStr(), kFileReadText) : nullptr;
    if (!file)
        return;
    char line[kLineBytes];
    while (FileGets(file, line, kLineBytes)) {
        DropLineEnd(line);
        // Every file line adds exactly one line to each of the three columns, so rows stay level:
        // "Art|Team" puts "Art" left, "Team" right and a blank centre line; only the first bar
        // splits.
        const char* bar = strchr(line, '|');
        if (bar) {
            columns[TCredits::kLeft] += FormatCreditsLine(TString(line, static_cast<int>(bar - line)), headerColor);
            columns[TCredits::kRight] += FormatCreditsLine(TString(bar + 1), headerColor);
            columns[TCredits::kCentre] += "\n";
        } else {
            columns[TCredits::kLeft] += "\n";
            columns[TCredits::kRight] += "\n";
            columns[TCredits::kCentre] += FormatCreditsLine(TString(line), headerColor);
        }
    }
    FileClose(file);
}

TCredits::~TCredits()
{
    for (TTextLayout* layout : mLayouts)
        TTextLayout::Delete(layout);
}

void TCredits::ReadStyle(const TWindowStyle& style)
{
    mTime = style.GetInt("time", 0);
    mIntroPause = style.GetInt("intropause", 0);
    mColumnGap = style.GetInt("columngap", 0);
    mColumnWidth = style.GetInt("columnwidth", 0);
    mFont = style.GetString("font", TString());
    mFontSize = static_cast<int>(style.GetNumber("fontsize", kDefaultFontSize));
    // A zero or negative size falls back to the default, as Init and ScrollLines divide by it.
    if (mFontSize <= 0)
        mFontSize = kDefaultFontSize;
    mTextColor = style.GetColor("fontcolor", TColor(1, 1, 1, 1));
    mHeaderColorText = ColorText(style.GetColor("headercolor", TColor(1, 1, 1, 1)));
    mFile = style.GetString("file", TString());
}

void TCredits::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    ReadStyle(style);
    TString columns[3] = {"\n", "\n", "\n"};
    ReadCreditsColumns(mFile, mHeaderColorText, columns);
    int height = GetHeight();
    // After the text, each column gets as many blank lines as the window height holds, e.g. 600 /
    // 16 = 37.
    for (TString& column : columns) {
        for (int i = 0; i < height / mFontSize; ++i)
            column += "\n";
    }
    // The centre column spans both side columns and the gap between them.
    const int widths[3] = {mColumnWidth, mColumnWidth, 2 * mColumnWidth + mColumnGap};
    for (int column = 0; column < 3; ++column) {
        mLayouts[column] = TTextLayout::Create(columns[column], widths[column], height, kCentredLines, mFont.CStr(),
                                               mFontSize, mTextColor);
    }
    TRect bounds;
    if (mLayouts[kLeft])
        mLayouts[kLeft]->GetBounds(bounds, 1.0f);
    // Half the left column's laid-out height is the distance scrolled in one cycle of mTime.
    mHalfTextHeight = bounds.bottom / 2;
    mStartTime = 0;
    SetAnimTiming(16, true, true, false);
}

float TCredits::ScrollLines(uint32_t elapsed) const
{
    // A zero cycle would divide by zero: the credits then stand still.
    if (mTime <= 0)
        return 0.0f;
    // Time before the intro pause ends counts as zero, and after it the time wraps every mTime.
    // E.g. time 30000, pause 2000, half height 800, size 16 and elapsed 17000 give 15000 * 800 /
    // 30000 = 400 pixels, or 25 lines.
    uint32_t e = elapsed < static_cast<uint32_t>(mIntroPause) ? 0 : elapsed - mIntroPause;
    float offset = static_cast<float>((e % static_cast<uint32_t>(mTime)) * mHalfTextHeight) / mTime;
    return offset / mFontSize;
}

void TCredits::Draw()
{
    uint32_t now = TPlatform::GetTimer();
    // A zero start marks the first draw, which sets the clock's origin.
    if (mStartTime == 0)
        mStartTime = now;
    float lines = ScrollLines(now - mStartTime);
    for (TTextLayout* layout : mLayouts) {
        if (layout)
            layout->scrollLine = lines;
    }
    DrawColumns();
}

void TCredits::DrawColumns()
{
    TBegin2dScope scope;
    int width = GetWidth();
    // Each rectangle reaches one font size above the window and two below, so lines partly
    // scrolled out still draw; with width 800 and gap 40 the left column spans 40 to 380 and the
    // right 420 to 760.
    int top = -mFontSize;
    int bottom = GetHeight() + 2 * mFontSize;
    const TRect rects[3] = {
        TRect(mColumnGap, top, width / 2 - mColumnGap / 2, bottom),
        TRect(width / 2 + mColumnGap / 2, top, width - mColumnGap, bottom),
        TRect(mColumnGap, top, width - mColumnGap, bottom),
    };
    for (int column = 0; column < 3; ++column) {
        if (mLayouts[column])
            DrawTextInRect(mLayouts[column], rects[column], 1.0f, 0, 1.0f, TTexturePtr());
    }
}

bool TCredits::Animate()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->SetDirty();
    return true;
}
