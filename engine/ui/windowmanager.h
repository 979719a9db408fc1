#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include "engine/graphics/screencontent.h"
#include "engine/ui/inputevent.h"
#include "engine/ui/messagequeue.h"
#include "engine/ui/window.h"

class TMessage;
class TModalWindow;
class TScreen;
class TWindowManagerPlatform;
class TWindowScriptLink;

// Owns the modal stack, the focus, the hover list, the deferred deletions and the message queue.
// The game's event loop hands it every input event; it dispatches the event into the window tree,
// runs the top modal window's frame tasks, delivers messages and draws the screen at a paced rate.
class TWindowManager : public TScreenContent
{
public:
    // The platform is not owned; without one nothing is drawn and quit requests go nowhere.
    explicit TWindowManager(TWindowManagerPlatform* platform = nullptr);
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;
    ~TWindowManager() override;

    void SetScript(TWindowScriptLink* script);
    TWindowScriptLink* GetScript() const { return mScript; }
    // The engine as the window manager sees it; null without one.
    TWindowManagerPlatform* GetPlatform() const { return mPlatform; }
    void RegisterWindowType(const TString& typeName, TWindowCreator creator);
    // Runs a script file or text with the window as the script's current window.
    void RunModalScript(TWindow* window, const TString& file);
    void RunLuaInWindow(TWindow* window, const TString& text);
    // Returns the previous setting.
    bool SetLabelsAreKeys(bool on);
    void SetTopModalOnly(bool on) { mTopModalOnly = on; }

    void SetDirty() override { mDirty.store(true, std::memory_order_relaxed); }
    bool IsDirty() const { return mDirty.load(std::memory_order_relaxed); }

    TModalWindow* GetTopModal() const;
    int GetModalCount() const { return static_cast<int>(mModals.size()); }
    TScreen* GetScreen() const { return mScreen; }
    void SetScreen(TScreen* screen);
    void PushModal(TModalWindow* modal);
    void PopModal();
    // Pops down to and including the modal window bearing the name or id string, then resumes
    // the clock of the new top.
    void DoPopModal(const TString& name);

    TWindow* GetFocus() const { return mFocus; }
    // The window is told, with the previous focus; the previous focus is not.
    void SetFocus(TWindow* window);
    // Moves the focus without telling anyone (the caller tells the window itself).
    void SetFocusQuietly(TWindow* window) { mFocus = window; }
    void AddHover(TWindow* window);
    void RemoveHover(TWindow* window);
    bool IsHovering(const TWindow* window) const;

    // Queues a window, already removed from its parent, for deletion before the next event.
    void DestroyWindow(TWindow* window);
    void DeleteDeferredWindows();
    void OnWindowDestroyed(TWindow* window);

    void PostMessage(TMessage* message);
    void ProcessMessages();
    void DeliverMessage(TMessage* message);
    void DeliverToWindow(TWindow* window, TMessage* message);

    void HandleEvent(const TInputEvent& event);
    void Render();
    void DrawModalStack();

    // Set by the movie player while a full-screen movie runs: no drawing, no software cursor.
    void SetMoviePlaying(bool playing, bool takesInput);
    bool IsMoviePlaying() const override { return mMoviePlaying.load(std::memory_order_relaxed); }
    bool IsMovieInput() const { return mMovieInput; }

private:
    void HandleMouseLeft(TModalWindow* top);
    bool HandleMouseWithHover(TModalWindow* top, const TInputEvent& event);
    void HandleMouseInTree(TModalWindow* top, const TInputEvent& event);
    bool IsQueuedForDeletion(const TWindow* window) const;

    TWindowManagerPlatform* mPlatform;  // not owned
    TScreen* mScreen = nullptr;
    bool mPopped = false;
    std::optional<uint32_t> mLastRenderTime;  // none before the first frame
    std::list<TModalWindow*> mModals;   // front = top; the windows belong to the tree
    std::vector<TWindow*> mDeferred;
    // Also read, and the dirty mark also set, by the cursor thread.
    std::atomic<bool> mMoviePlaying{false};
    bool mMovieInput = false;
    bool mTopModalOnly = false;
    std::atomic<bool> mDirty{true};
    std::vector<TWindow*> mHover;       // not owned
    TWindow* mFocus = nullptr;          // not owned
    TWindowScriptLink* mScript = nullptr;  // not owned
    TMessageQueue mQueue;
};

// The engine's window manager; null before it is made and after it is gone.
TWindowManager* GetWindowManager();
// Marks the screen for redraw when there is a window manager.
void MarkScreenDirty();
