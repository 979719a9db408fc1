#pragma once

#include "engine/base/string.h"
#include "engine/ui/textbase.h"

class TTextLayout;

// A window showing a block of marked-up text inside its rectangle. Links in the text press the
// button of the same name in the window's modal window.
class TText : public TTextBase
{
public:
    TText() = default;
    ~TText() override;

    static TWindow* Create() { return new TText(); }
    static TWindowCreator ClassId() { return &TText::Create; }

    const char* GetClassName() const override { return "TText"; }
    bool IsKindOf(TWindowCreator token) const override
    {
        return token == ClassId() || TTextBase::IsKindOf(token);
    }
    void Init(const TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    void SetLabel(const TString& text) override;
    TString GetLabel() const override;

    // The laid-out text's extent at scale 1.
    TRect GetTextExtent() const;
    void SetRotation(float degrees, int originX, int originY);
    void SetAlpha(float alpha) { mAlpha = alpha; }
    float GetAlpha() const { return mAlpha; }
    const TTextLayout* GetLayout() const { return mLayout; }

protected:
    bool HasLayout() const { return mLayout != nullptr; }

private:
    TString TranslateLabel(const TString& label) const;
    void PressLink(const TString& link);

    TTextLayout* mLayout = nullptr;
    TString mText;  // what the layout shows
    float mScale = 1.0f;
    float mAlpha = 1.0f;
    int mLineSpacing = 0;
    TString mPressedLink;
};

// The label of the window's "label" child, as scripts set and read it.
void SetWindowLabel(TWindow* window, const TString& text);
TString GetWindowLabel(TWindow* window);
