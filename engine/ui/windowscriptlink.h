#pragma once

#include <functional>

#include "engine/base/string.h"
#include "engine/ui/window.h"

class TLuaFunction;
class TMessage;
class TTask;

// What the window manager needs of the window script: the current-window stack that windows are
// built into, window types, running script files and texts, and the hand-over of messages that no
// window handled.
class TWindowScriptLink
{
public:
    virtual ~TWindowScriptLink() = default;

    virtual void PushWindow(TWindow* window) = 0;
    virtual void PopWindow() = 0;
    // Empties the current-window stack and pushes the window (possibly null).
    virtual void SetWindow(TWindow* window) = 0;
    virtual void RegisterWindowType(const TString& name, TWindowCreator creator) = 0;
    virtual bool RunScript(const TString& file) = 0;
    // With results not 0 the results stay on the script stack.
    virtual bool DoLuaString(const TString& text, int length = -1, int results = 0) = 0;
    // Takes the message over in every case (it may be null when a command travels alone).
    virtual bool DeliverMessage(TMessage* message, TLuaFunction* command) = 0;
    // The flag that makes text labels string-table keys.
    virtual bool GetLabelsAreKeys() const = 0;
    virtual void SetLabelsAreKeysFlag(bool on) = 0;
    // The string table's text for a label.
    virtual TString LookupString(const TString& label) const = 0;
    virtual void SetScriptGlobal(const TString& name, const TString& value) = 0;
    // Defines a script global function of one boolean argument and no result.
    virtual void DefineBoolFunction(const char* name, std::function<void(bool)> function) = 0;
    // The script's own task (message wait time-outs), run on the platform task list.
    virtual TTask* GetTask() = 0;
};
