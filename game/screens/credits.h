#pragma once

#include "engine/base/color.h"
#include "engine/ui/window.h"

class TTextLayout;

// The credits screen (window type "CreditsWindow"): the lines of a text file in three columns
// (a left and a right one for "left|right" lines, a centre one for the others, "[...]" in the
// header colour), scrolled upward in a loop after an intro pause.
class TCredits : public TWindow {
public:
    ~TCredits() override;

    static TWindow* Create() { return new TCredits(); }
    static TWindowCreator ClassId() { return &TCredits::Create; }

    const char* GetClassName() const override { return "TCredits"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
    void Init(const TWindowStyle& style) override;
    void Draw() override;
    bool Animate() override;

    // The scroll position of the columns for a time since the first draw, in lines.
    float ScrollLines(uint32_t elapsed) const;
    TTextLayout* GetLayout(int column) const { return mLayouts[column]; }
    const TString& GetHeaderColorText() const { return mHeaderColorText; }
    int GetFontSize() const { return mFontSize; }

    enum { kLeft = 0, kRight = 1, kCentre = 2 };

private:
    TCredits() = default;
    void ReadStyle(const TWindowStyle& style);
    void DrawColumns();

    TTextLayout* mLayouts[3] = {};
    uint32_t mStartTime = 0;
    int mHalfTextHeight = 0;
    TString mFont;
    int mFontSize = 16;
    int mColumnGap = 0;
    int mTime = 0;
    int mIntroPause = 0;
    int mColumnWidth = 0;
    TColor mTextColor;
    TString mHeaderColorText;
    TString mFile;
};

// Reads a credits file into the left, right and centre column texts, one line each per file line
// in step; a missing file adds nothing.
void ReadCreditsColumns(const TString& file, const TString& headerColor, TString columns[3]);

// One credits line as layout markup: blanks and tabs trimmed, "[" and "]" turned into a font tag
// of the header colour (eight hexadecimal digits), a line break appended.
TString FormatCreditsLine(const TString& line, const TString& headerColor);
