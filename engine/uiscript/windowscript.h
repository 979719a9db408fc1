#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/net/flashmovie.h"
#include "engine/script/script.h"
#include "engine/ui/windowscriptlink.h"

class TStringTable;
class TLuaTable;
class TModalWindow;

// The one script state through which every screen is built and run. Screens are script files
// that call constructors named after window types with tables of properties; a dialog is a
// script file run in a new modal window while the calling script waits, inside its coroutine,
// for that window's close message.
class TWindowScript : public TScript, public TWindowScriptLink
{
public:
    // Wait states: where the coroutine was last left.
    static constexpr int kWaitStarted = 1;
    static constexpr int kWaitForMessage = 3;
    static constexpr int kWaitFailed = 0;

    explicit TWindowScript(lua_State* state = nullptr);
    ~TWindowScript() override;

    void PushWindow(TWindow* window) override;
    void PopWindow() override;
    void SetWindow(TWindow* window) override;
    void RegisterWindowType(const TString& name, TWindowCreator creator) override;
    bool RunScript(const TString& file) override { return TScript::RunScript(file); }
    bool DoLuaString(const TString& text, int length = -1, int results = 0) override
    {
        return TScript::DoLuaString(text, length, results);
    }
    bool DeliverMessage(TMessage* message, TLuaFunction* command) override;
    bool GetLabelsAreKeys() const override { return mLabelsAreKeys; }
    void SetLabelsAreKeysFlag(bool on) override { mLabelsAreKeys = on; }
    TString LookupString(const TString& label) const override;
    void SetScriptGlobal(const TString& name, const TString& value) override { SetGlobal(name, value); }
    void DefineBoolFunction(const char* name, std::function<void(bool)> function) override;
    TTask* GetTask() override { return this; }

    bool ResumeWith() override;
    // Creates the window's place in the tree from the property table on the top of the stack.
    bool CreateWindowFromTable(TWindow* window);
    // The last element of the current-window stack; null when there is none.
    TWindow* GetCurrentWindow() const;
    int GetWaitState() const { return mWaitState; }
    // The texts "_GetString" looks labels up in; not owned.
    void SetStringTable(const TStringTable* table) { mStrings = table; }

private:
    void RegisterFunctions();
    void RunScreenInit();
    void PushMessageObject(TMessage* message);
    void QueueMessage(TMessage* message, TLuaFunction* command);
    bool ResumeWithMessage(TMessage* message, TLuaFunction* command);

    // Raw bindings: they read their own arguments.
    int GenericCreate(lua_State* state);
    int HandleGetMessage(lua_State* state);
    int PostMessage(lua_State* state);
    int PostMessageToParent(lua_State* state);
    int SetCommand(lua_State* state);

    // The native window library.
    void PostCreate(TLuaTable* table, TString typeName);
    TString GetLabel(TString name);
    void RegisterHotkey(TString key, TString target);
    void SetLabel(TString name, TString text);
    void SetBitmap(TString name, TString image, float scale);
    void SetPosition(TString name, int x, int y);
    void SetWindowName(TString name);
    void FillRect(TLuaTable* rect, TLuaTable* color);
    bool EnableWindow(TString name, bool show);
    bool GetButtonToggleState(TString name);
    void SetButtonToggleState(TString name, bool on);
    // A slider of the top modal window by name; 0 when there is none.
    float GetSliderValue(TString name);
    void SetSliderValue(TString name, float value);
    void PopWindowFromScript() { PopWindow(); }
    void RealSetFocus(TString name);
    TString PushModal(TString file);
    void ClearModalChildren();
    int GetWindowDepth();
    void DoPopModal(TString name);
    void DoSelectLayer(int layer);
    TMessage* CreateCloseMessage();
    TString GetString(TString label, TString a1, TString a2, TString a3, TString a4, TString a5);
    bool StartMovie(TString file, bool versionSix, bool allowInput);
    bool IsMoviePlaying();
    void StopMovie();
    bool ImageLoaded(TString name);
    void DestroyWindow(TString name);
    void DoFitToChildren();

    TWindow* FindInTopModal(const TString& name) const;
    TWindow* FindInModalChain(const TString& name) const;

    std::vector<TWindow*> mWindows;  // the current-window stack; not owned
    std::map<TString, TWindowCreator> mTypes;
    int mWaitState = kWaitStarted;
    bool mLabelsAreKeys = false;
    const TStringTable* mStrings = nullptr;
    std::vector<std::unique_ptr<std::function<void(bool)>>> mBoolFunctions;
    std::unique_ptr<TFlashMovie> mMovie;  // the one movie StartMovie keeps, until StopMovie
};
