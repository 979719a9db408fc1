/*
 * Implements the text window. Init reads the font and placement keys from the style, translates
 * the label and creates the layout that every later call depends on. A window without a layout
 * (one sized 0) draws nothing, drops labels and reports an empty label. A press records the link
 * under the pointer, and a release over that same link presses the modal window's button of that
 * name. Moves and leaving update the layout's hover link and the window manager's hover list.
 */
#include "engine/ui/text.h"

#include <memory>

#include "engine/graphics/renderer.h"
#include "engine/graphics/textlayout.h"
#include "engine/script/luatable.h"
#include "engine/system/log.h"
#include "engine/ui/buttonbase.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowscriptlink.h"
#include "engine/ui/windowstyle.h"

namespace {

// True for text made only of digits and dots, so "3.5" and also "1.2.3" count as numbers.
bool IsNumberText(const TString& text)
{
    for (int i = 0; i < text.Length(); ++i) {
        char c = text.At(i);
        if (c != '.' && (c < '0' || c > '9'))
            return false;
    }
    return true;
}

// Defaults used when the style has no "font" table or the table lacks an entry.
struct TFontStyle
{
    TString name = "__DEFAULT";
    int size = 16;
    TColor colour{0, 1, 0, 1};
};

// The table is read by position: 1 is the name, 2 the size, 3 the colour. A size given as 0
// becomes 12, not the default 16.
TFontStyle ReadFont(const TWindowStyle& style)
{
    TFontStyle font;
    std::unique_ptr<TLuaTable> table(style.GetTable("font"));
    if (table) {
        font.name = table->GetString(1, font.name);
        font.size = static_cast<int>(table->GetNumber(2, font.size));
        font.colour = table->GetColor(3, font.colour);
    }
    if (font.size == 0)
        font.size = 12;
    return font;
}

// Null for a null window or one that is not a TText; subclasses such as TTextEdit pass, since
// their IsKindOf falls through to TText's.
TText* AsText(TWindow* window)
{
    return window && window->IsKindOf(TText::ClassId()) ? static_cast<TText*>(window) : nullptr;
}

}  // namespace

TText::~TText()
{
    TTextLayout::Delete(mLayout);
}

// With labels-are-keys set, a label is a string-table key unless it is marked literal with a
// leading "#" or is a plain number.
TString TText::TranslateLabel(const TString& label) const
{
    TWindowManager* manager = GetWindowManager();
    TWindowScriptLink* script = manager ? manager->GetScript() : nullptr;
    if (label.IsEmpty() || !script || !script->GetLabelsAreKeys())
        return label;
    // For example "#Score" shows "Score" as typed, "42" stays as is, and "Score" is looked up in
    // the string table.
    if (label.At(0) == '#')
        return label.Substr(1);
    if (IsNumberText(label))
        return label;
    return script->LookupString(label);
}

void TText::Init(const TWindowStyle& style)
{
    TFontStyle font = ReadFont(style);
    TString name = style.GetString("name", TString());
    TString label = style.GetString("label", TString());
    // "flags" wins over "defflags"; 0 when neither is set.
    int flags = style.GetInt("flags", style.GetInt("defflags", 0));
    int padding = style.GetInt("padding", 0);
    double rotation = style.GetNumber("rotation", 0);
    int originX = style.GetInt("rotationOriginX", 0);
    int originY = style.GetInt("rotationOriginY", 0);
    int rotationAlign = style.GetInt("rotationAlign", 0);
    label = TranslateLabel(label);
    // TWindow::Init names and lays out the window, which gives the width and height read below.
    TWindow::Init(style);
    int width = GetWidth();
    int height = GetHeight();
    // The layout is never created here, so SetLabel, Draw and the mouse handlers do nothing for
    // this window.
    if (width == 0 || height == 0) {
        Log("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'", name.CStr(),
            label.CStr());
        return;
    }
    // The padding becomes the line spacing used both for drawing and for link hit-tests.
    mLineSpacing = padding;
    // Created empty, so the SetLabel below fills it; an empty label matches the empty mText and is
    // skipped.
    mLayout = TTextLayout::Create(TString(), width, height, flags, font.name.CStr(), font.size, font.colour);
    SetSize(width, height);
    SetLabel(label);
    // The rotation origin is resolved like a layout position through AlignInParent with the
    // window's own extent: bits 1 and 2 centre or far-align it horizontally, bits 4 and 8
    // vertically.
    if (rotation != 0) {
        AlignInParent(originX, width, rotationAlign & 1, rotationAlign & 2, false, false);
        AlignInParent(originY, height, rotationAlign & 4, rotationAlign & 8, false, true);
        SetRotation(static_cast<float>(rotation), originX, originY);
    }
}

void TText::SetLabel(const TString& text)
{
    // Equal text returns at once, so repeated sets do not dirty the screen.
    if (!mLayout || text == mText)
        return;
    MarkScreenDirty();
    mText = text;
    mLayout->SetText(text);
}

TString TText::GetLabel() const
{
    return mLayout ? mText : TString();
}

TRect TText::GetTextExtent() const
{
    TRect bounds;
    if (mLayout)
        mLayout->GetBounds(bounds, 1.0f);
    return bounds;
}

void TText::SetRotation(float degrees, int originX, int originY)
{
    if (mLayout)
        mLayout->SetRotation(degrees, originX, originY);
}

void TText::Draw()
{
    if (!mLayout)
        return;
    TBegin2dScope scope;
    DrawTextInRect(mLayout, GetLocalRect(), mScale, mLineSpacing, mAlpha, nullptr);
}

// Handled only when a link lies under the point; otherwise false lets the press pass beneath.
bool TText::OnMouseDown(const TPoint& point)
{
    if (!mLayout)
        return false;
    mPressedLink = mLayout->GetLinkAt(TVec2(point.x, point.y), mLineSpacing);
    return !mPressedLink.IsEmpty();
}

// A release ends any pending link press and is handled even off the link. Only a release on the
// same link presses it, so dragging away cancels.
bool TText::OnMouseUp(const TPoint& point)
{
    if (mPressedLink.IsEmpty())
        return false;
    if (mLayout && mLayout->GetLinkAt(TVec2(point.x, point.y), mLineSpacing) == mPressedLink)
        PressLink(mPressedLink);
    mPressedLink = TString();
    return true;
}

void TText::PressLink(const TString& link)
{
    TModalWindow* modal = GetModal();
    // Depth -1 never reaches 0 as FindChild counts down, so the whole modal tree is searched.
    TWindow* window = modal ? modal->FindChild(link, -1) : nullptr;
    if (!window)
        Log("ERROR: Command window %s not found", link.CStr());
    else if (!window->IsKindOf(TButtonBase::ClassId()))
        Log("ERROR: Command window %s not a derived class of TButton", link.CStr());
    else
        static_cast<TButtonBase*>(window)->DoAction();
}

bool TText::OnMouseMove(const TPoint& point)
{
    TVec2 at(point.x, point.y);
    // Handled only when the layout reports a hover change; the window then joins the manager's
    // hover list, which OnMouseLeave undoes.
    if (!mLayout || !mLayout->UpdateHoverLink(&at, mLineSpacing))
        return false;
    MarkScreenDirty();
    if (TWindowManager* manager = GetWindowManager())
        manager->AddHover(this);
    return true;
}

bool TText::OnMouseLeave()
{
    if (mLayout) {
        // A null point clears the hover link.
        mLayout->UpdateHoverLink(nullptr, mLineSpacing);
        MarkScreenDirty();
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->RemoveHover(this);
    return true;
}

void SetWindowLabel(TWindow* window, const TString& text)
{
    // FindChild also returns the window itself when it is named "label"; nothing happens unless
    // the result is a text window.
    if (TText* label = AsText(window ? window->FindChild("label", -1) : nullptr))
        label->SetLabel(text);
}

TString GetWindowLabel(TWindow* window)
{
    TText* label = AsText(window ? window->FindChild("label", -1) : nullptr);
    return label ? label->GetLabel() : TString();
}
