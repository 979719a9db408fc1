/*
 * Test doubles for the UI tests. Probe, ModalProbe and FakeButton append "name:event" entries to
 * one shared Journal, so a test can compare the exact order of calls across windows. They hold
 * that journal by reference, so it must outlive every one of them. MapStyle answers style queries
 * from plain maps, FakePlatform and FakeScript record what the window manager asks of them, and
 * Event builds the input the manager is fed.
 */
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/ui/buttonbase.h"
#include "engine/ui/message.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/window.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowmanagerplatform.h"
#include "engine/ui/windowscriptlink.h"
#include "engine/ui/windowstyle.h"

namespace uitest {

// A style over plain values, as a script table would give them.
class MapStyle : public TWindowStyle
{
public:
    // Numbers and texts come from separate maps. A key that is absent from its map gives the
    // caller's default.
    MapStyle(std::map<std::string, double> numbers = {}, std::map<std::string, std::string> texts = {})
        : mNumbers(std::move(numbers)), mTexts(std::move(texts))
    {
    }
    double GetNumber(const char* key, double defaultValue) const override
    {
        auto it = mNumbers.find(key);
        return it == mNumbers.end() ? defaultValue : it->second;
    }
    TString GetString(const char* key, const TString& defaultValue) const override
    {
        auto it = mTexts.find(key);
        return it == mTexts.end() ? defaultValue : TString(it->second.c_str());
    }
    bool GetBool(const char* key, bool defaultValue) const override
    {
        // Bools are read from the numbers map, with any nonzero value true. The texts map is never
        // consulted here.
        auto it = mNumbers.find(key);
        return it == mNumbers.end() ? defaultValue : it->second != 0;
    }
    // Colours always give the default and tables and functions are always null, so styles that
    // need them fall back.
    TColor GetColor(const char* key, const TColor& defaultValue) const override { return defaultValue; }
    TLuaTable* GetTable(const char* key) const override { return nullptr; }
    TLuaFunction* GetFunction(const char* key) const override { return nullptr; }

private:
    std::map<std::string, double> mNumbers;
    std::map<std::string, std::string> mTexts;
};

using Journal = std::vector<std::string>;

// A window that writes what happens to it into a shared journal and handles the event kinds it
// is told to.
class Probe : public TWindow
{
public:
    // rect gives edges and is turned into a position and a size, so TRect(0, 0, 10, 10) is a 10 by
    // 10 window at the origin. handles lists the event kinds whose handlers return true. It is
    // empty by default, so every event passes on.
    Probe(Journal& journal, const char* name, TRect rect = TRect(), std::set<int> handles = {})
        : mJournal(journal), mHandles(std::move(handles))
    {
        SetName(name);
        SetPosition(rect.left, rect.top);
        SetSize(rect.right - rect.left, rect.bottom - rect.top);
    }
    // Lets a test see when the window tree deletes this probe.
    ~Probe() override { mJournal.push_back(Tag("deleted")); }

    void Draw() override { mJournal.push_back(Tag("draw")); }
    void PostDraw() override { mJournal.push_back(Tag("postdraw")); }
    bool OnMouseDown(const TPoint& p) override { return Note(kEventLeftDown, "down", p); }
    bool OnMouseButton(const TPoint& p, int button) override { return Note(kEventButton, "button", p); }
    bool OnMouseUp(const TPoint& p) override { return Note(kEventLeftUp, "up", p); }
    bool OnMouseMove(const TPoint& p) override { return Note(kEventMouseMove, "move", p); }
    bool OnHover(const TPoint& p) override { return Note(kEventHover, "hover", p); }
    // Always returns false. onLeave runs after the entry is written, so a test can act in the
    // middle of a leave.
    bool OnMouseLeave() override
    {
        mJournal.push_back(Tag("leave"));
        if (onLeave)
            onLeave();
        return false;
    }
    bool OnKeyDown(uint8_t key, int modifiers) override
    {
        // The key is written as a number, so 'P' appears as "key(80)".
        mJournal.push_back(Tag("key") + "(" + std::to_string(key) + ")");
        return mHandles.count(kEventKeyDown) != 0;
    }
    bool OnChar(uint8_t c) override
    {
        mJournal.push_back(Tag("char") + "(" + std::to_string(c) + ")");
        return mHandles.count(kEventCharAnsi) != 0;
    }
    bool OnText(const TString& text) override
    {
        mJournal.push_back(Tag("text") + "(" + text.CStr() + ")");
        return mHandles.count(kEventCharUnicode) != 0;
    }
    void OnSetFocus(TWindow* previous) override { mJournal.push_back(Tag("focus")); }
    void OnModalPopped() override { mJournal.push_back(Tag("popped")); }
    // Writes the message kind and name, and handles it only when handlesMessages is set.
    bool OnMessage(TMessage* message) override
    {
        mJournal.push_back(Tag("msg") + "(" + std::to_string(message->GetKind()) + "," +
                           message->GetName().CStr() + ")");
        return handlesMessages;
    }
    bool Animate() override
    {
        // Always reports that it is still animating.
        mJournal.push_back(Tag("animate"));
        return true;
    }

    // Adds kWindowTakesFocus to the class flags so the manager may give this probe the focus.
    void TakeFocus() { AddClassFlags(kWindowTakesFocus); }

    bool handlesMessages = false;
    std::function<void()> onLeave;

protected:
    Journal& mJournal;

private:
    std::string Tag(const char* what) const { return std::string(GetName().CStr()) + ":" + what; }
    // Writes entries such as "edit:down(3,4)" and handles the event only if its kind is in
    // mHandles.
    bool Note(int kind, const char* what, const TPoint& p)
    {
        mJournal.push_back(Tag(what) + "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")");
        return mHandles.count(kind) != 0;
    }

    std::set<int> mHandles;
};

// A modal window that notes its own messages.
class ModalProbe : public TModalWindow
{
public:
    ModalProbe(Journal& journal, const char* name) : mJournal(journal) { SetName(name); }
    bool OnMessage(TMessage* message) override
    {
        mJournal.push_back(std::string(GetName().CStr()) + ":msg(" +
                           std::to_string(message->GetKind()) + "," + message->GetName().CStr() + ")");
        // Whether the message counts as handled is left to the modal window's own handling.
        return TModalWindow::OnMessage(message);
    }
    void OnSetFocus(TWindow* previous) override
    {
        mJournal.push_back(std::string(GetName().CStr()) + ":focus");
        // The entry is written before the base runs, so "dialog:focus" precedes anything the base
        // moves the focus to.
        TModalWindow::OnSetFocus(previous);
    }

private:
    Journal& mJournal;
};

class FakeButton : public TButtonBase
{
public:
    FakeButton(Journal& journal, const char* name, bool isDefault = false, bool isCancel = false,
               bool actionHandles = true)
        : mJournal(journal), mDefault(isDefault), mCancel(isCancel), mActionHandles(actionHandles)
    {
        SetName(name);
    }
    // Press always succeeds. DoAction's result is set from the constructor, so a test can choose
    // whether the default action is still announced.
    bool Press() override
    {
        mJournal.push_back(std::string(GetName().CStr()) + ":press");
        return true;
    }
    bool DoAction() override
    {
        mJournal.push_back(std::string(GetName().CStr()) + ":action");
        return mActionHandles;
    }
    bool IsDefaultButton() const override { return mDefault; }
    bool IsCancelButton() const override { return mCancel; }
    // Actions, labels and toggling are not used by these tests, so they do nothing or return empty
    // values.
    void SetAction(std::unique_ptr<TButtonAction> action) override {}
    TString GetLabel() const override { return TString(); }
    void SetLabel(const TString& label) override {}
    bool IsToggled() const override { return false; }
    void SetToggled(bool on) override {}

private:
    Journal& mJournal;
    bool mDefault;
    bool mCancel;
    bool mActionHandles;
};

class FakePlatform : public TWindowManagerPlatform
{
public:
    // The public fields let a test switch the foreground, hosting and device state. Render passes
    // are counted, and tasks and quit codes are only collected, never run.
    bool IsForeground() const override { return foreground; }
    bool IsHostedOrEmbedded() const override { return hosted; }
    bool HasPrimarySurface() const override { return true; }
    bool IsDisplayReady() const override { return true; }
    bool IsDeviceValid() const override { return deviceValid; }
    void RunRenderTasks() override { ++renderPasses; }
    void AddTask(TTask* task) override { tasks.push_back(task); }
    void PostQuit(int exitCode) override { quitCodes.push_back(exitCode); }

    bool foreground = true;
    bool hosted = false;
    bool deviceValid = true;
    int renderPasses = 0;
    std::vector<TTask*> tasks;
    std::vector<int> quitCodes;
};

// Records what the window manager asks of the window script; messages handed over are kept as
// "kind,name" and deleted.
class FakeScript : public TWindowScriptLink
{
public:
    // A null window is recorded as "null".
    void PushWindow(TWindow* window) override { calls.push_back("push:" + NameOf(window)); }
    void PopWindow() override { calls.push_back("pop"); }
    void SetWindow(TWindow* window) override { calls.push_back("set:" + NameOf(window)); }
    void RegisterWindowType(const TString& name, TWindowCreator creator) override
    {
        calls.push_back(std::string("type:") + name.CStr());
    }
    bool RunScript(const TString& file) override
    {
        calls.push_back(std::string("run:") + file.CStr());
        return true;
    }
    bool DoLuaString(const TString& text, int length, int results) override
    {
        calls.push_back(std::string("lua:") + text.CStr());
        return true;
    }
    bool DeliverMessage(TMessage* message, TLuaFunction* command) override
    {
        // An empty name gives entries such as "2,". Every message is reported as delivered.
        messages.push_back(std::to_string(message->GetKind()) + "," + message->GetName().CStr());
        delete message;
        return true;
    }
    bool GetLabelsAreKeys() const override { return labelsAreKeys; }
    void SetLabelsAreKeysFlag(bool on) override { labelsAreKeys = on; }
    // Every label stands for itself, as if no string table existed.
    TString LookupString(const TString& label) const override { return label; }
    void SetScriptGlobal(const TString& name, const TString& value) override {}
    void DefineBoolFunction(const char* name, std::function<void(bool)> function) override
    {
        // Kept by name so a test can call the function later.
        functions[name] = std::move(function);
    }
    TTask* GetTask() override { return nullptr; }

    static std::string NameOf(TWindow* window) { return window ? window->GetName().CStr() : "null"; }

    std::vector<std::string> calls;
    std::vector<std::string> messages;
    std::map<std::string, std::function<void(bool)>> functions;
    bool labelsAreKeys = false;
};

// Fields not listed keep TInputEvent's defaults.
inline TInputEvent Event(int kind, int x = 0, int y = 0, int key = 0, int modifiers = 0)
{
    TInputEvent event;
    event.kind = kind;
    event.key = key;
    event.x = x;
    event.y = y;
    event.modifiers = modifiers;
    return event;
}

}  // namespace uitest
