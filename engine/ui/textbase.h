#pragma once

#include "engine/base/string.h"
#include "engine/ui/window.h"

// What the window script needs of text windows: their label. The text widget derives from it.
class TTextBase : public TWindow
{
public:
    static TWindow* Token() { return nullptr; }
    static TWindowCreator ClassId() { return &TTextBase::Token; }

    const char* GetClassName() const override { return "TTextBase"; }
    bool IsKindOf(TWindowCreator token) const override
    {
        return token == ClassId() || TWindow::IsKindOf(token);
    }

    virtual TString GetLabel() const = 0;
    virtual void SetLabel(const TString& label) = 0;
};
