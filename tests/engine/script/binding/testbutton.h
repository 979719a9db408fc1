#pragma once

#include <memory>

#include "engine/script/luaobjectwrapper.h"
#include "engine/ui/buttonbase.h"
#include "engine/ui/luaaction.h"
#include "engine/ui/message.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowstyle.h"

namespace scripttest {

// A push button as the widget will be, reduced to what the script library uses: a label, a
// toggle, a script command from its table, and a press on mouse release that runs the command
// and posts the press message.
class TestButton : public TButtonBase
{
public:
    static TWindow* Create() { return new TestButton(); }
    static TWindowCreator ClassId() { return &TestButton::Create; }
    bool IsKindOf(TWindowCreator token) const override
    {
        return token == ClassId() || TButtonBase::IsKindOf(token);
    }

    void Init(const TWindowStyle& style) override
    {
        TWindow::Init(style);
        mLabel = style.GetString("label", "");
        if (TLuaFunction* command = style.GetFunction("command"))
            SetAction(std::make_unique<TLuaAction>(std::unique_ptr<TLuaFunction>(command)));
    }
    bool OnMouseDown(const TPoint& point) override { return true; }
    bool OnMouseUp(const TPoint& point) override
    {
        Press();
        return true;
    }
    bool OnMouseLeave() override
    {
        ++leaves;
        return true;
    }

    bool Press() override { return !DoAction(); }
    bool DoAction() override
    {
        auto* press = new TMessage(kButtonPress, GetName(), GetParent());
        if (mAction)
            mAction->Run(this);
        GetWindowManager()->PostMessage(press);
        return false;
    }
    bool IsDefaultButton() const override { return false; }
    bool IsCancelButton() const override { return false; }
    void SetAction(std::unique_ptr<TButtonAction> action) override { mAction = std::move(action); }
    TString GetLabel() const override { return mLabel; }
    void SetLabel(const TString& label) override { mLabel = label; }
    bool IsToggled() const override { return mToggled; }
    void SetToggled(bool on) override { mToggled = on; }

    int leaves = 0;

private:
    std::unique_ptr<TButtonAction> mAction;
    TString mLabel;
    bool mToggled = false;
};

}  // namespace scripttest
