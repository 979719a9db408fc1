#include "engine/ui/modalwindow.h"

#include <cctype>

#include "engine/system/log.h"
#include "engine/system/tasklist.h"
#include "engine/ui/buttonbase.h"
#include "engine/ui/message.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowspider.h"

TModalWindow::TModalWindow() : mTasks(std::make_unique<TTaskList>())
{
    AddClassFlags(kWindowModal | kWindowTakesFocus);
}

TModalWindow::~TModalWindow()
{
    // Scripts wait for this message to learn that a dialog is gone.
    if (TWindowManager* manager = GetWindowManager())
        manager->PostMessage(new TMessage(kModalClosed, GetIdString(), nullptr));
    mTasks.reset();
}

bool TModalWindow::OnActivate()
{
    mClock.Start();
    return true;
}

void TModalWindow::PostInit(const TWindowStyle& style)
{
    FitToChildren();
    TWindow::PostInit(style);
}

bool TModalWindow::OnMessage(TMessage* message)
{
    if (message->GetKind() != kCloseWindow)
        return false;
    TWindowManager* manager = GetWindowManager();
    if (manager && !message->GetName().IsEmpty())
        manager->DoPopModal(message->GetName());
    return true;
}

bool TModalWindow::OnChar(uint8_t character)
{
    if (character != 13 && character != 27)
        return false;
    TWindowManager* manager = GetWindowManager();
    TWindow* start = manager && manager->GetFocus() ? manager->GetFocus() : this;
    FindDefault finder;
    WalkChildren(finder, false);
    TButtonBase* button = character == 13 ? finder.GetDefault() : finder.GetCancel();
    if (button && button->DoAction())
        return true;
    if (manager)
        manager->DeliverToWindow(start, new TMessage(kDefaultAction, TString(), nullptr));
    return true;
}

bool TModalWindow::OnKeyDown(uint8_t key, int modifiers)
{
    TString text;
    if (modifiers & kModShift)
        text += "shift-";
    if (modifiers & kModCtrl)
        text += "ctrl-";
    if (modifiers & kModAlt)
        text += "alt-";
    text += static_cast<char>(key);
    auto bound = mHotKeys.find(NormalizeHotKey(text));
    if (bound == mHotKeys.end())
        bound = mHotKeys.find(TString("@") + static_cast<char>(key));
    if (bound == mHotKeys.end())
        return false;
    PressHotKey(bound->second);
    return true;
}

void TModalWindow::PressHotKey(const TString& buttonName)
{
    TWindow* window = FindChild(buttonName, -1);
    if (window && window->IsKindOf(TButtonBase::ClassId()))
        static_cast<TButtonBase*>(window)->Press();
    else
        Log("ERROR: Hot key button not found. Button:'%s'", buttonName.CStr());
}

void TModalWindow::OnSetFocus(TWindow* previous)
{
    TWindowManager* manager = GetWindowManager();
    if (!mFocusChild || !manager)
        return;
    manager->SetFocusQuietly(mFocusChild);
    mFocusChild->OnSetFocus(previous);
}

void TModalWindow::RegisterHotkey(const TString& keyText, const TString& buttonName)
{
    TString key = NormalizeHotKey(keyText);
    if (buttonName.IsEmpty())
        mHotKeys.erase(key);
    else
        mHotKeys[key] = buttonName;
}

TString TModalWindow::NormalizeHotKey(const TString& text)
{
    TString lower = text;
    lower.ToLower();
    if (lower.IsEmpty())
        return lower;
    TString result;
    if (lower.Length() > 1 && lower.At(0) == '@') {
        result = "@";
    } else {
        if (lower.Find("shift-") >= 0)
            result += "shift-";
        if (lower.Find("ctrl-") >= 0 || lower.Find("control-") >= 0)
            result += "ctrl-";
        if (lower.Find("alt-") >= 0)
            result += "alt-";
    }
    result += static_cast<char>(std::toupper(static_cast<unsigned char>(lower.At(lower.Length() - 1))));
    return result;
}

void TModalWindow::AddTask(TTask* task)
{
    mTasks->Add(task);
}

void TModalWindow::RunTasks(int mode)
{
    mTasks->RunAll(mode);
}

void TModalWindow::ClearTasks()
{
    mTasks->Clear();
}

size_t TModalWindow::GetTaskCount() const
{
    return mTasks->GetCount();
}

void TModalWindow::SetFocusChild(TWindow* window)
{
    mFocusChild = window;
    TWindowManager* manager = GetWindowManager();
    if (manager && manager->GetFocus() == this)
        manager->SetFocus(window);
}

void TModalWindow::NoteOpaqueChild(TWindow* window, bool covers)
{
    if (covers)
        mCovers.insert(window);
    else
        mCovers.erase(window);
    UpdateOpaqueFlag();
}

void TModalWindow::DropOpaqueSubtree(TWindow* root)
{
    std::erase_if(mCovers, [root](const TWindow* window) {
        while (window && window != root)
            window = window->GetParent();
        return window == root;
    });
    UpdateOpaqueFlag();
}

void TModalWindow::UpdateOpaqueFlag()
{
    uint32_t flags = GetFlags();
    SetFlags(mCovers.empty() ? flags & ~kWindowOpaque : flags | kWindowOpaque);
}
