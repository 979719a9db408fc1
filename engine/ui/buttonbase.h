#pragma once

#include <memory>

#include "engine/base/string.h"
#include "engine/ui/layeredwindow.h"

class TButtonBase;

// What a button runs when it is pressed (a script command, for instance).
class TButtonAction
{
public:
    virtual ~TButtonAction() = default;
    virtual void Run(TButtonBase* button) = 0;
};

// What modal windows and the window script need of buttons: hot keys press them, Enter and
// Escape run the action of the default and the cancel button, and scripts read and change their
// labels, toggles and commands. The button widget derives from it; its looks are layers.
class TButtonBase : public TLayeredWindow
{
public:
    explicit TButtonBase(int layerCount = 1) : TLayeredWindow(layerCount) {}

    static TWindow* Token() { return nullptr; }
    static TWindowCreator ClassId() { return &TButtonBase::Token; }

    const char* GetClassName() const override { return "TButtonBase"; }
    bool IsKindOf(TWindowCreator token) const override
    {
        return token == ClassId() || TLayeredWindow::IsKindOf(token);
    }

    // A press as by the mouse: the button's command and message. False when the press took the
    // button off the screen or out of the top modal window.
    virtual bool Press() = 0;
    // The action Enter or Escape asks for; true when that handled the key.
    virtual bool DoAction() = 0;
    virtual bool IsDefaultButton() const = 0;
    virtual bool IsCancelButton() const = 0;
    // The command run when the button is pressed; replaces (and deletes) the one it had.
    virtual void SetAction(std::unique_ptr<TButtonAction> action) = 0;
    virtual TString GetLabel() const = 0;
    virtual void SetLabel(const TString& label) = 0;
    virtual bool IsToggled() const = 0;
    // Switching a radio button on switches the others of its group off.
    virtual void SetToggled(bool on) = 0;
};
