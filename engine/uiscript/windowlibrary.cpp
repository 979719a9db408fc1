// The native functions of the window library: the script interface of the window system.
#include "engine/uiscript/windowscript.h"

#include "engine/data/gamestate.h"
#include "engine/data/stringtable.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/texture.h"
#include "engine/os/window.h"
#include "engine/script/binding.h"
#include "engine/script/lua/lua.h"
#include "engine/script/luatable.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"
#include "engine/system/timer.h"
#include "engine/ui/buttonbase.h"
#include "engine/ui/imagebase.h"
#include "engine/ui/layeredwindow.h"
#include "engine/ui/luaaction.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/screenwindow.h"
#include "engine/ui/slider.h"
#include "engine/ui/textbase.h"
#include "engine/ui/windowmanager.h"
#include "engine/uiscript/hotkeylabel.h"
#include "engine/uiscript/luamessage.h"
#include "engine/uiscript/luawindowstyle.h"

namespace {

// Checked downcast: yields the window as T only when it is non-null and IsKindOf reports T's class
// id, otherwise null. Callers can feed a name lookup straight into As<T> and test the result once.
template <typename T>
T* As(TWindow* window)
{
    return window && window->IsKindOf(T::ClassId()) ? static_cast<T*>(window) : nullptr;
}


// The small free functions below adapt engine calls to plain signatures that BindFunction can
// expose under the names chosen in RegisterFunctions.
double GetTimer()
{
    return GetEngineTimer();
}

TString GetConfigText(TString name, TString defaultValue)
{
    return GetConfig(name, defaultValue);
}

bool IsEnabledSetting(TString name)
{
    return IsEnabled(name);
}

bool StringToClipboard(TString text)
{
    return os::SetClipboardText(text.CStr());
}

// Marks the window system for redraw; without a window manager, nothing happens.
void UpdateWindow()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->SetDirty();
}

TMessage* CreateNamedMessage(int kind, TString name)
{
    return new TMessage(kind, name, nullptr);
}

// Without a game state, reads give an empty string, the write below is dropped, and the three
// queries after it report false.
TString GetGameStateValue(TString name)
{
    TGameState* store = GetGameState();
    return store ? store->GetState(name) : TString();
}

void SetGameStateValue(TString name, TString value)
{
    if (TGameState* store = GetGameState())
        store->SetState(name, value);
}

bool QueryMuteGame()
{
    TGameState* store = GetGameState();
    return store && store->QueryMuteGame();
}

bool QueryRestartMode()
{
    TGameState* store = GetGameState();
    return store && store->QueryRestartMode();
}

bool QueryJumpToMenu()
{
    TGameState* store = GetGameState();
    return store && store->QueryJumpToMenu();
}

// Raw Lua C function. It reads the label from argument 1 and returns two results, the label with
// its key stripped and then the key, so a script writes: text, key = StripKeyFromLabel(s).
int StripKeyFromLabelRaw(lua_State* state)
{
    TString key;
    TString label = StripKeyFromLabel(LuaToEngineString(state, 1), &key);
    PushEngineString(state, label);
    PushEngineString(state, key);
    return 2;
}

}  // namespace

// Publishes the window library as Lua globals. BindMember ties a name to this object, so those
// bindings need it alive. BindRaw methods receive the lua_State and read their own arguments. Some
// script names differ from the C++ ones: PopWindow calls PopWindowFromScript, and GetState and
// _SetState read and write the game state, not the script state.
void TWindowScript::RegisterFunctions()
{
    lua_State* L = GetState();
    BindMember(L, "PostCreate", this, &TWindowScript::PostCreate);
    BindMember(L, "GetLabel", this, &TWindowScript::GetLabel);
    BindMember(L, "_RegisterHotkey", this, &TWindowScript::RegisterHotkey);
    BindMember(L, "SetLabel", this, &TWindowScript::SetLabel);
    BindFunction(L, "TagHotKey", &TagHotKey);
    BindMember(L, "_SetBitmap", this, &TWindowScript::SetBitmap);
    BindMember(L, "SetPosition", this, &TWindowScript::SetPosition);
    BindRaw(L, "SetCommand", this, &TWindowScript::SetCommand);
    lua_register(L, "StripKeyFromLabel", &StripKeyFromLabelRaw);
    BindMember(L, "SetWindowName", this, &TWindowScript::SetWindowName);
    BindMember(L, "FillRect", this, &TWindowScript::FillRect);
    BindFunction(L, "GetTimer", &GetTimer);
    BindFunction(L, "GetConfig", &GetConfigText);
    BindFunction(L, "IsEnabled", &IsEnabledSetting);
    BindMember(L, "EnableWindow", this, &TWindowScript::EnableWindow);
    BindMember(L, "GetButtonToggleState", this, &TWindowScript::GetButtonToggleState);
    BindMember(L, "SetButtonToggleState", this, &TWindowScript::SetButtonToggleState);
    BindMember(L, "GetSliderValue", this, &TWindowScript::GetSliderValue);
    BindMember(L, "SetSliderValue", this, &TWindowScript::SetSliderValue);
    BindMember(L, "PopWindow", this, &TWindowScript::PopWindowFromScript);
    BindMember(L, "RealSetFocus", this, &TWindowScript::RealSetFocus);
    BindFunction(L, "StringToClipboard", &StringToClipboard);
    BindFunction(L, "UpdateWindow", &UpdateWindow);
    BindMember(L, "PushModal", this, &TWindowScript::PushModal);
    BindMember(L, "ClearModalChildren", this, &TWindowScript::ClearModalChildren);
    BindMember(L, "GetWindowDepth", this, &TWindowScript::GetWindowDepth);
    BindMember(L, "DoPopModal", this, &TWindowScript::DoPopModal);
    BindMember(L, "DoSelectLayer", this, &TWindowScript::DoSelectLayer);
    BindRaw(L, "HandleGetMessage", this, &TWindowScript::HandleGetMessage);
    BindRaw(L, "GenericCreate", this, &TWindowScript::GenericCreate);
    BindFunction(L, "CreateNamedMessage", &CreateNamedMessage);
    BindMember(L, "CreateCloseMessage", this, &TWindowScript::CreateCloseMessage);
    BindRaw(L, "PostMessage", this, &TWindowScript::PostMessage);
    BindRaw(L, "PostMessageToParent", this, &TWindowScript::PostMessageToParent);
    BindMember(L, "_GetString", this, &TWindowScript::GetString);
    BindMember(L, "StartMovie", this, &TWindowScript::StartMovie);
    BindMember(L, "IsMoviePlaying", this, &TWindowScript::IsMoviePlaying);
    BindMember(L, "StopMovie", this, &TWindowScript::StopMovie);
    BindMember(L, "ImageLoaded", this, &TWindowScript::ImageLoaded);
    BindMember(L, "DestroyWindow", this, &TWindowScript::DestroyWindow);
    BindMember(L, "DoFitToChildren", this, &TWindowScript::DoFitToChildren);
    BindFunction(L, "GetState", &GetGameStateValue);
    BindFunction(L, "_SetState", &SetGameStateValue);
    BindFunction(L, "QueryMuteGame", &QueryMuteGame);
    BindFunction(L, "QueryRestartMode", &QueryRestartMode);
    BindFunction(L, "QueryJumpToMenu", &QueryJumpToMenu);
}

// Searches only below the top modal window; null when there is no manager, no modal or no match.
TWindow* TWindowScript::FindInTopModal(const TString& name) const
{
    TWindowManager* manager = GetWindowManager();
    TWindow* top = manager ? manager->GetTopModal() : nullptr;
    return top ? top->FindChild(name, -1) : nullptr;
}

// The top modal window first, then each window it lies in.
TWindow* TWindowScript::FindInModalChain(const TString& name) const
{
    TWindowManager* manager = GetWindowManager();
    // The first window whose search finds the name wins, so a match in a nearer modal hides one
    // further out.
    for (TWindow* w = manager ? manager->GetTopModal() : nullptr; w; w = w->GetParent()) {
        if (TWindow* found = w->FindChild(name, -1))
            return found;
    }
    return nullptr;
}

// Completes the window the script just built: the property table, wrapped as a style, goes to
// PostInit of the current window.
void TWindowScript::PostCreate(TLuaTable* table, TString typeName)
{
    if (TWindow* current = GetCurrentWindow())
        current->PostInit(TLuaWindowStyle(table));
}

// Results: empty with no top modal; "<name>_is_not_found" when no child matches, e.g.
// "ok_is_not_found"; the label of a text or button window; otherwise
// "<name>_is_not_a_TText_window_or_TButton".
TString TWindowScript::GetLabel(TString name)
{
    TWindowManager* manager = GetWindowManager();
    if (!manager || !manager->GetTopModal())
        return TString();
    TWindow* window = FindInTopModal(name);
    if (!window)
        return name + "_is_not_found";
    if (TTextBase* text = As<TTextBase>(window))
        return text->GetLabel();
    if (TButtonBase* button = As<TButtonBase>(window))
        return button->GetLabel();
    return name + "_is_not_a_TText_window_or_TButton";
}

// An empty key registers nothing; otherwise the key and target name go to the top modal window as
// given.
void TWindowScript::RegisterHotkey(TString key, TString target)
{
    TWindowManager* manager = GetWindowManager();
    if (!key.IsEmpty() && manager && manager->GetTopModal())
        manager->GetTopModal()->RegisterHotkey(key, target);
}

// Text windows are tried before buttons. A missing name or any other kind of window changes
// nothing.
void TWindowScript::SetLabel(TString name, TString text)
{
    TWindow* window = FindInTopModal(name);
    if (TTextBase* label = As<TTextBase>(window))
        label->SetLabel(text);
    else if (TButtonBase* button = As<TButtonBase>(window))
        button->SetLabel(text);
}

// The texture is fetched by name through TTexture::Get and set with the given scale, and only on
// an image window of the top modal.
void TWindowScript::SetBitmap(TString name, TString image, float scale)
{
    if (TImageBase* window = As<TImageBase>(FindInTopModal(name)))
        window->SetImage(TTexture::Get(image), scale);
}

// True only for an image window that already holds a texture; false for a missing or non-image
// window.
bool TWindowScript::ImageLoaded(TString name)
{
    TImageBase* window = As<TImageBase>(FindInTopModal(name));
    return window && window->HasTexture();
}

// Each coordinate passes through AlignInParent with the window's own size before SetPosition. Only
// the last flag differs, set for the vertical call.
void TWindowScript::SetPosition(TString name, int x, int y)
{
    TWindow* window = FindInTopModal(name);
    if (!window)
        return;
    int width = window->GetWidth();
    int height = window->GetHeight();
    window->AlignInParent(x, width, false, false, false, false);
    window->AlignInParent(y, height, false, false, false, true);
    window->SetPosition(x, y);
}

// Argument 1 names the button, and a TLuaFunction is taken from the state. The button receives it
// inside a TLuaAction; when no button matches, the unique_ptr frees it on return. No results are
// returned.
int TWindowScript::SetCommand(lua_State* state)
{
    TString name = LuaToEngineString(state, 1);
    auto function = std::make_unique<TLuaFunction>(state);
    if (TButtonBase* button = As<TButtonBase>(FindInTopModal(name)))
        button->SetAction(std::make_unique<TLuaAction>(std::move(function)));
    return 0;
}

// Renames the window on top of the current-window stack, the one being built.
void TWindowScript::SetWindowName(TString name)
{
    if (TWindow* current = GetCurrentWindow())
        current->SetName(name);
}

// Both tables are read as four numbers at indexes 1 to 4, and a missing entry counts as 0. The
// rectangle is cut to the screen's rectangle and also pushed as the clip rect, which is popped at
// once so later drawing is not clipped. Nothing is drawn without a renderer, manager or screen.
void TWindowScript::FillRect(TLuaTable* rect, TLuaTable* color)
{
    TRenderer* renderer = TRenderer::Instance();
    TWindowManager* manager = GetWindowManager();
    if (!renderer || !manager || !manager->GetScreen())
        return;
    TRect area(static_cast<int>(rect->GetNumber(1, 0)), static_cast<int>(rect->GetNumber(2, 0)),
               static_cast<int>(rect->GetNumber(3, 0)), static_cast<int>(rect->GetNumber(4, 0)));
    area = TRect::Intersect(area, manager->GetScreen()->GetRect());
    TColor fill(static_cast<float>(color->GetNumber(1, 0)), static_cast<float>(color->GetNumber(2, 0)),
                static_cast<float>(color->GetNumber(3, 0)), static_cast<float>(color->GetNumber(4, 0)));
    renderer->PushClipRect(area);
    renderer->FillRect(area, fill, nullptr);
    renderer->PopClipRect();
}

// Searches the whole modal chain, so windows of outer modals can be shown or hidden. Only the
// kWindowShown bit changes. A redraw is requested after each change, and false means no window had
// the name.
bool TWindowScript::EnableWindow(TString name, bool show)
{
    TWindow* window = FindInModalChain(name);
    if (!window)
        return false;
    uint32_t flags = window->GetFlags();
    window->SetFlags(show ? flags | kWindowShown : flags & ~kWindowShown);
    // A hidden button must not keep its hover look.
    if (!show && As<TButtonBase>(window))
        window->OnMouseLeave();
    UpdateWindow();
    return true;
}

// False both for a missing window and for one that is not a button.
bool TWindowScript::GetButtonToggleState(TString name)
{
    TButtonBase* button = As<TButtonBase>(FindInModalChain(name));
    return button && button->IsToggled();
}

// Unlike FindInModalChain, it does not stop at the first match: every level from the top modal
// upward that finds a button of that name gets it set.
void TWindowScript::SetButtonToggleState(TString name, bool on)
{
    TWindowManager* manager = GetWindowManager();
    for (TWindow* w = manager ? manager->GetTopModal() : nullptr; w; w = w->GetParent()) {
        if (TButtonBase* button = As<TButtonBase>(w->FindChild(name, -1)))
            button->SetToggled(on);
    }
}

float TWindowScript::GetSliderValue(TString name)
{
    TSlider* slider = As<TSlider>(FindInTopModal(name));
    return slider ? slider->GetValue() : 0.0f;
}

// As a drag sets it: the slider's parent hears of the change.
void TWindowScript::SetSliderValue(TString name, float value)
{
    if (TSlider* slider = As<TSlider>(FindInTopModal(name)))
        slider->SetValue(value);
}

// The name is looked up below the current window, not the top modal; with no current window or no
// match, SetFocus receives null.
void TWindowScript::RealSetFocus(TString name)
{
    TWindow* current = GetCurrentWindow();
    if (TWindowManager* manager = GetWindowManager())
        manager->SetFocus(current ? current->FindChild(name, -1) : nullptr);
}

// Makes an empty modal window named after the file, pushes it on the manager and returns its id
// string; with no manager, it returns an empty string.
TString TWindowScript::PushModal(TString file)
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return TString();
    auto* modal = new TModalWindow();
    modal->SetName(file);
    manager->PushModal(modal);
    return modal->GetIdString();
}

// Empties the top modal: tasks are cleared and children deleted, and size and position go back to
// 0, so a new screen can be built into it.
void TWindowScript::ClearModalChildren()
{
    TWindowManager* manager = GetWindowManager();
    TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
    if (!top)
        return;
    // A window that swaps its own modal's contents (the map starting the loader) is on the
    // current-window stack; the new contents go into the modal, never into a deleted window.
    for (TWindow*& window : mWindows) {
        // Any stack entry lying anywhere below top is replaced by top. E.g. [screen, panel,
        // button], where panel's parent is top, becomes [screen, top, top]; entries outside top
        // stay.
        for (TWindow* w = window; w; w = w->GetParent()) {
            if (w->GetParent() == top) {
                window = top;
                break;
            }
        }
    }
    top->ClearTasks();
    top->DeleteChildren();
    top->SetSize(0, 0);
    top->SetPosition(0, 0);
}

// Counts the top modal and each of its ancestors, e.g. a modal whose parent has no parent gives 2;
// with no modal, 0.
int TWindowScript::GetWindowDepth()
{
    TWindowManager* manager = GetWindowManager();
    int depth = 0;
    for (TWindow* w = manager ? manager->GetTopModal() : nullptr; w; w = w->GetParent())
        ++depth;
    return depth;
}

void TWindowScript::DoPopModal(TString name)
{
    if (TWindowManager* manager = GetWindowManager())
        manager->DoPopModal(name);
}

// The close message carries the current window's id string, or an empty one without a current
// window.
TMessage* TWindowScript::CreateCloseMessage()
{
    TWindow* current = GetCurrentWindow();
    return new TMessage(kCloseWindow, current ? current->GetIdString() : TString(), nullptr);
}

int TWindowScript::PostMessage(lua_State* state)
{
    TWindowManager* manager = GetWindowManager();
    // Only a message box can travel; anything else is not posted.
    if (!manager || !LuaToMessage(state, 1))
        return 0;
    // The message value is pushed again so the wrapper, built from the state, takes it from the
    // stack top.
    lua_pushvalue(state, 1);
    manager->PostMessage(new TLuaMessageWrapper(state));
    return 0;
}

// Like PostMessage, but the wrapper is addressed to the parent of the top modal window, or to null
// when there is no modal.
int TWindowScript::PostMessageToParent(lua_State* state)
{
    TWindowManager* manager = GetWindowManager();
    if (!manager || !LuaToMessage(state, 1))
        return 0;
    lua_pushvalue(state, 1);
    auto* message = new TLuaMessageWrapper(state);
    TModalWindow* top = manager->GetTopModal();
    message->SetWindow(top ? top->GetParent() : nullptr);
    manager->PostMessage(message);
    return 0;
}

TString TWindowScript::GetString(TString label, TString a1, TString a2, TString a3, TString a4, TString a5)
{
    // A label starting with '#' is literal: "#Score" returns "Score". Otherwise the string table
    // looks it up with up to five arguments, and without a table the label comes back unchanged.
    if (!label.IsEmpty() && label.At(0) == '#')
        return label.Substr(1);
    return mStrings ? mStrings->Lookup(label, a1, a2, a3, a4, a5) : label;
}

bool TWindowScript::StartMovie(TString file, bool versionSix, bool allowInput)
{
    // An empty name starts nothing. A movie already held is replaced, and a new one is kept only
    // if Start succeeds, so a failure leaves IsMoviePlaying false.
    if (file.IsEmpty())
        return false;
    mMovie = std::make_unique<TFlashMovie>(file);
    if (!mMovie->Start(false, versionSix, allowInput))
        mMovie.reset();
    return mMovie != nullptr;
}

bool TWindowScript::IsMoviePlaying() { return mMovie && mMovie->IsPlaying(); }

// The movie is stopped before it is released; with none held, nothing happens.
void TWindowScript::StopMovie()
{
    if (!mMovie)
        return;
    mMovie->Stop();
    mMovie.reset();
}

// Searched below the current window. A window without a parent is never destroyed; otherwise it
// leaves its parent first and is then handed to the manager.
void TWindowScript::DestroyWindow(TString name)
{
    TWindow* current = GetCurrentWindow();
    TWindow* window = current ? current->FindChild(name, -1) : nullptr;
    TWindowManager* manager = GetWindowManager();
    if (!window || !window->GetParent() || !manager)
        return;
    window->GetParent()->RemoveChild(window);
    manager->DestroyWindow(window);
}

void TWindowScript::DoFitToChildren()
{
    if (TWindow* current = GetCurrentWindow())
        current->FitToChildren();
}

// Without a string table, labels come back unchanged.
TString TWindowScript::LookupString(const TString& label) const
{
    return mStrings ? mStrings->Lookup(label) : label;
}

// Acts only when the current window is a layered window.
void TWindowScript::DoSelectLayer(int layer)
{
    if (TLayeredWindow* window = As<TLayeredWindow>(GetCurrentWindow()))
        window->SelectLayer(layer);
}
