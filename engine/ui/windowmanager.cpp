#include "engine/ui/windowmanager.h"

#include <algorithm>

#include "engine/graphics/renderer.h"
#include "engine/system/settings.h"
#include "engine/system/timer.h"
#include "engine/ui/message.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/screenwindow.h"
#include "engine/ui/windowmanagerplatform.h"
#include "engine/ui/windowscriptlink.h"
#include "engine/ui/windowspider.h"
#include "engine/ui/windowtree.h"
#include "engine/ui/xsellwindow.h"

namespace {

TWindowManager* gWindowManager = nullptr;

// Frame pacing: the shortest time between two frames, and the time while the program is in the
// background.
constexpr uint32_t kFrameInterval = 12;
constexpr uint32_t kBackgroundFrameInterval = 200;

bool Contains(const TRect& rect, int x, int y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

}  // namespace

TWindowManager* GetWindowManager()
{
    return gWindowManager;
}

TWindowManager::TWindowManager(TWindowManagerPlatform* platform) : mPlatform(platform)
{
    if (gWindowManager)
        return;
    gWindowManager = this;
    TScreenContent::SetCurrent(this);
}

TWindowManager::~TWindowManager()
{
    mHover.clear();
    while (!mModals.empty())
        PopModal();
    DeleteDeferredWindows();
    mQueue.Clear();
    if (gWindowManager != this)
        return;
    gWindowManager = nullptr;
    TScreenContent::SetCurrent(nullptr);
}

void TWindowManager::SetScript(TWindowScriptLink* script)
{
    mScript = script;
    if (!script)
        return;
    if (TModalWindow* top = GetTopModal())
        script->PushWindow(top);
    script->DefineBoolFunction("SetTopModalOnly", [this](bool on) { SetTopModalOnly(on); });
    script->RegisterWindowType("XSellWindow", TXSellWindow::ClassId());
    if (mPlatform && script->GetTask())
        mPlatform->AddTask(script->GetTask());
}

void TWindowManager::RegisterWindowType(const TString& typeName, TWindowCreator creator)
{
    if (mScript)
        mScript->RegisterWindowType(typeName, creator);
}

void TWindowManager::RunModalScript(TWindow* window, const TString& file)
{
    if (!mScript)
        return;
    mScript->PushWindow(window);
    mScript->RunScript(file);
    mScript->PopWindow();
}

void TWindowManager::RunLuaInWindow(TWindow* window, const TString& text)
{
    if (!mScript)
        return;
    mScript->PushWindow(window);
    mScript->DoLuaString(text);
    mScript->PopWindow();
}

bool TWindowManager::SetLabelsAreKeys(bool on)
{
    if (!mScript)
        return false;
    bool previous = mScript->GetLabelsAreKeys();
    mScript->SetLabelsAreKeysFlag(on);
    return previous;
}

TModalWindow* TWindowManager::GetTopModal() const
{
    return mModals.empty() ? nullptr : mModals.front();
}

void TWindowManager::SetScreen(TScreen* screen)
{
    mScreen = screen;
    if (!screen)
        return;
    PushModal(screen);
    if (TRenderer* renderer = TRenderer::Instance()) {
        TRect rect;
        renderer->GetScreenRect(rect);
        screen->SetSize(rect.right - rect.left, rect.bottom - rect.top);
    }
    screen->OnActivate();
}

void TWindowManager::PushModal(TModalWindow* modal)
{
    if (!modal)
        return;
    if (!mHover.empty()) {
        std::vector<TWindow*> left;
        left.swap(mHover);
        for (TWindow* window : left)
            window->OnMouseLeave();
    }
    TModalWindow* old = GetTopModal();
    mModals.push_front(modal);
    if (old) {
        old->AddChild(modal, false);
        old->GetClock().Pause();
    }
    SetFocus(modal);
    if (mScript)
        mScript->SetWindow(modal);
    modal->OnActivate();
    if (modal->GetWidth() == 0 && modal->GetParent())
        modal->SetSize(modal->GetParent()->GetWidth(), modal->GetParent()->GetHeight());
    SetDirty();
}

void TWindowManager::PopModal()
{
    if (mModals.empty())
        return;
    TModalWindow* top = mModals.front();
    if (top->GetParent())
        top->GetParent()->RemoveChild(top);
    DestroyWindow(top);
    mModals.pop_front();
    top->ClearTasks();
    if (TModalWindow* next = GetTopModal()) {
        if (mScript)
            mScript->SetWindow(next);
        SetFocus(next);
    } else if (mScript) {
        mScript->SetWindow(nullptr);
    }
    TModalPoppedSpider spider;
    top->WalkChildren(spider, false);
    SetDirty();
    mPopped = true;
}

void TWindowManager::DoPopModal(const TString& name)
{
    auto matches = [&name](const TWindow* w) {
        return w->GetName() == name || w->GetIdString() == name;
    };
    bool found = false;
    for (TWindow* w = GetTopModal(); w && !found; w = w->GetParent())
        found = matches(w);
    while (found && !mModals.empty()) {
        TModalWindow* popped = mModals.front();
        PopModal();
        found = !matches(popped);
    }
    if (TModalWindow* top = GetTopModal())
        top->GetClock().Start();
}

void TWindowManager::SetFocus(TWindow* window)
{
    TWindow* previous = mFocus;
    mFocus = window;
    if (window)
        window->OnSetFocus(previous);
}

void TWindowManager::AddHover(TWindow* window)
{
    if (window && !IsHovering(window))
        mHover.push_back(window);
}

void TWindowManager::RemoveHover(TWindow* window)
{
    auto it = std::find(mHover.begin(), mHover.end(), window);
    if (it != mHover.end())
        mHover.erase(it);
}

bool TWindowManager::IsHovering(const TWindow* window) const
{
    return std::find(mHover.begin(), mHover.end(), window) != mHover.end();
}

void TWindowManager::DestroyWindow(TWindow* window)
{
    // Queued twice, a window would be deleted twice.
    if (!window || IsQueuedForDeletion(window))
        return;
    mDeferred.push_back(window);
    mQueue.ForgetWindow(window, true);
    std::erase(mHover, window);
}

bool TWindowManager::IsQueuedForDeletion(const TWindow* window) const
{
    return std::find(mDeferred.begin(), mDeferred.end(), window) != mDeferred.end();
}

void TWindowManager::DeleteDeferredWindows()
{
    if (mDeferred.empty())
        return;
    // A destructor may queue further windows; they go in the same call.
    while (!mDeferred.empty()) {
        std::vector<TWindow*> windows;
        windows.swap(mDeferred);
        for (TWindow* window : windows)
            delete window;
    }
    SetDirty();
}

void TWindowManager::OnWindowDestroyed(TWindow* window)
{
    if (mFocus == window)
        mFocus = nullptr;
    RemoveHover(window);
    // Messages posted to the window after it was queued for deletion would otherwise keep a
    // pointer to it.
    mQueue.ForgetWindow(window, false);
    if (mScreen == window)
        mScreen = nullptr;
    for (TWindow* w = GetTopModal(); w && w->IsKindOf(TModalWindow::ClassId()); w = w->GetParent()) {
        auto* modal = static_cast<TModalWindow*>(w);
        if (modal->GetFocusChild() == window)
            modal->SetFocusChild(nullptr);
    }
}

void TWindowManager::PostMessage(TMessage* message)
{
    mQueue.Post(message);
}

void TWindowManager::ProcessMessages()
{
    while (TMessage* message = mQueue.TakeFront())
        DeliverMessage(message);
}

void TWindowManager::DeliverMessage(TMessage* message)
{
    if (!message)
        return;
    if (message->GetKind() == kQuitNow) {
        delete message;
        if (mPlatform)
            mPlatform->PostQuit(0);
        return;
    }
    TWindow* target = message->GetWindow();
    if (!target)
        target = mFocus ? mFocus : GetTopModal();
    if (!target) {
        delete message;
        return;
    }
    DeliverToWindow(target, message);
}

void TWindowManager::DeliverToWindow(TWindow* window, TMessage* message)
{
    TWindow* w = window;
    for (; w; w = w->GetParent()) {
        if (w->OnMessage(message)) {
            delete message;
            return;
        }
        if (w->GetFlags() & kWindowModal)
            break;
    }
    if (w && w->IsKindOf(TModalWindow::ClassId())) {
        TWindow* focusChild = static_cast<TModalWindow*>(w)->GetFocusChild();
        if (focusChild && focusChild->OnMessage(message)) {
            delete message;
            return;
        }
    }
    if (w && mScript)
        mScript->DeliverMessage(message, nullptr);
    else
        delete message;
}

void TWindowManager::HandleEvent(const TInputEvent& event)
{
    if (event.kind == kEventNothing)
        return;
    DeleteDeferredWindows();
    TModalWindow* top = GetTopModal();
    if (!top)
        return;
    switch (event.kind) {
    case kEventIdle:
    case kEventPaint:
        if (event.kind == kEventPaint)
            SetDirty();
        else
            top->RunTasks(0);
        ProcessMessages();
        Render();
        ProcessMessages();
        WriteWindowTreeOnRequest(GetTopModal());
        return;
    case kEventMouseLeave:
        HandleMouseLeft(top);
        ProcessMessages();
        return;
    case kEventLeftDown:
    case kEventButton:
    case kEventLeftUp:
    case kEventMouseMove:
    case kEventHover:
        // The windows the pointer has left let go of it, and the point is the tree's again: a
        // press or a move onto another window right after leaving one reaches it.
        if (mHover.empty() || (!HandleMouseWithHover(top, event) && mHover.empty() && GetTopModal() == top))
            HandleMouseInTree(top, event);
        ProcessMessages();
        return;
    case kEventKeyDown:
    case kEventKeyUp:
    case kEventCharAnsi:
    case kEventCharUnicode:
        (mFocus ? mFocus : top)->DispatchEvent(event, false);
        ProcessMessages();
        return;
    case kEventActivation:
        return;
    default:
        ProcessMessages();
        top->DispatchEvent(event, false);
        return;
    }
}

// Walks a copy of the hover list: a window may leave the list (or add others) meanwhile, and a
// window no longer listed is not touched. The walk ends when the top modal window changes.
void TWindowManager::HandleMouseLeft(TModalWindow* top)
{
    std::vector<TWindow*> windows = mHover;
    for (TWindow* window : windows) {
        if (GetTopModal() != top)
            return;
        if (IsHovering(window))
            window->OnMouseLeave();
    }
}

// While windows track the mouse, they alone receive it; one the mouse has left is told so first.
// Answers whether a window received the event.
bool TWindowManager::HandleMouseWithHover(TModalWindow* top, const TInputEvent& event)
{
    bool received = false;
    std::vector<TWindow*> windows = mHover;
    for (TWindow* window : windows) {
        if (GetTopModal() != top)
            return received;
        if (!IsHovering(window))
            continue;
        if (!Contains(window->GetScreenRect(), event.x, event.y)) {
            window->OnMouseLeave();
            if (!IsHovering(window))
                continue;
        }
        TInputEvent local = event;
        TPoint point = window->ScreenToLocal(TPoint(event.x, event.y));
        local.x = point.x;
        local.y = point.y;
        window->DispatchEvent(local, false);
        received = true;
    }
    return received;
}

void TWindowManager::HandleMouseInTree(TModalWindow* top, const TInputEvent& event)
{
    TPoint screen(event.x, event.y);
    TWindow* target = top->FindWindowAt(top->ScreenToLocal(screen), -1);
    TInputEvent local = event;
    TPoint point = target->ScreenToLocal(screen);
    local.x = point.x;
    local.y = point.y;
    bool handled = target->DispatchEvent(local, false);
    if (!handled && event.kind == kEventLeftUp && IsEnabled("overlaymouse"))
        PostMessage(new TMessage(kPressAnyKey, "mouse:up", nullptr));
}

void TWindowManager::Render()
{
    mPopped = false;
    if (IsMoviePlaying() || !IsDirty() || !mPlatform || !mPlatform->HasPrimarySurface())
        return;
    uint32_t interval = kFrameInterval;
    if (!mPlatform->IsForeground() && !mPlatform->IsHostedOrEmbedded())
        interval = kBackgroundFrameInterval;
    uint32_t now = GetEngineTimer();
    // The difference stays right when the millisecond timer wraps. The first frame has none
    // before it to keep its distance from: a window that opens behind others shows its screen at
    // once, not when the background pace would next allow a frame.
    if (mLastRenderTime && now - *mLastRenderTime < interval)
        return;
    mLastRenderTime = now;
    TModalWindow* top = GetTopModal();
    if (!top)
        return;
    if (mPlatform->IsDisplayReady()) {
        mPlatform->RunRenderTasks();
        top->RunTasks(1);
    }
    TRenderer* renderer = TRenderer::Instance();
    if (!renderer || !renderer->BeginDraw(false))
        return;
    mDirty.store(false, std::memory_order_relaxed);
    DrawModalStack();
    renderer->EndDraw(true);
}

void TWindowManager::DrawModalStack()
{
    if (mPopped || !mPlatform || !mPlatform->IsDeviceValid() || mModals.empty())
        return;
    if (mTopModalOnly) {
        mModals.front()->DrawTree();
        return;
    }
    // Drawing starts at the highest opaque screen-sized modal window: what lies below is hidden.
    auto start = std::prev(mModals.end());
    int width = mScreen ? mScreen->GetWidth() : 0;
    int height = mScreen ? mScreen->GetHeight() : 0;
    for (auto it = mModals.begin(); it != mModals.end(); ++it) {
        TModalWindow* modal = *it;
        if ((modal->GetFlags() & kWindowOpaque) && modal->GetWidth() == width &&
            modal->GetHeight() == height) {
            start = it;
            break;
        }
    }
    std::vector<TModalWindow*> upward(std::make_reverse_iterator(std::next(start)), mModals.rend());
    for (TModalWindow* modal : upward) {
        if (mPopped || !mPlatform->IsDeviceValid())
            return;
        modal->DrawTree();
    }
}

void TWindowManager::SetMoviePlaying(bool playing, bool takesInput)
{
    mMoviePlaying.store(playing, std::memory_order_relaxed);
    mMovieInput = playing && takesInput;
}

void MarkScreenDirty()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->SetDirty();
}
