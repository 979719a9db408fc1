#pragma once

#include <map>
#include <memory>
#include <set>

#include "engine/system/clock.h"
#include "engine/ui/window.h"

class TTask;
class TTaskList;

// A window that owns the input while it is the top of the window manager's modal stack. Its own
// task list and clock stop the work of the windows inside it while another modal lies above.
class TModalWindow : public TWindow
{
public:
    TModalWindow();
    ~TModalWindow() override;

    static TWindow* Token() { return nullptr; }
    static TWindowCreator ClassId() { return &TModalWindow::Token; }

    const char* GetClassName() const override { return "TModalWindow"; }
    bool IsKindOf(TWindowCreator token) const override
    {
        return token == ClassId() || TWindow::IsKindOf(token);
    }
    bool OnActivate() override;
    void PostInit(const TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;
    bool OnChar(uint8_t character) override;
    bool OnKeyDown(uint8_t key, int modifiers) override;
    void OnSetFocus(TWindow* previous) override;
    // Binds a key text (normalised) to a button name; an empty name removes the binding.
    virtual void RegisterHotkey(const TString& keyText, const TString& buttonName);

    // "Control-Shift-s" and "shift-ctrl-S" both give "shift-ctrl-S"; "@x" gives "@X".
    static TString NormalizeHotKey(const TString& text);

    void AddTask(TTask* task);
    void RunTasks(int mode);
    void ClearTasks();
    size_t GetTaskCount() const;
    TClock& GetClock() { return mClock; }

    TWindow* GetFocusChild() const { return mFocusChild; }
    void SetFocusChild(TWindow* window);
    void NoteOpaqueChild(TWindow* window, bool covers);
    // Forgets the covers of a subtree that is leaving: the window and everything below it.
    void DropOpaqueSubtree(TWindow* root);

private:
    void PressHotKey(const TString& buttonName);
    void UpdateOpaqueFlag();

    std::unique_ptr<TTaskList> mTasks;
    TWindow* mFocusChild = nullptr;  // not owned
    std::set<TWindow*> mCovers;      // opaque descendants as large as the screen; not owned
    TClock mClock;
    std::map<TString, TString> mHotKeys;
};
