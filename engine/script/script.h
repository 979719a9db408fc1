#pragma once

#include <memory>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/string.h"
#include "engine/system/task.h"

struct lua_State;
class TLuaObjectWrapper;
class TLuaThread;

// One script state, or one coroutine of a state. It is a task on the platform clock so that a
// suspended coroutine is resumed when its wait is due. Script calls made from native code are
// protected: failures come back as codes, false and log lines, never as exceptions.
class TScript : public TAnimTask
{
public:
    // Opens a new state when none is given (and then owns it).
    // With librariesLater the table library and the DumpTable functions wait for the owner to
    // make them with OpenLater when a script first names them (a state's globals can look them
    // up then): a small state that never uses them is spared kilobytes.
    explicit TScript(lua_State* state = nullptr, bool librariesLater = false);
    ~TScript() override;

    // A coroutine of this script's state, as a script of its own.
    TScript* NewThread();
    void RegisterBaseFunctions();
    // Makes the global of that name when librariesLater left it out; false for any other name.
    static bool OpenLater(lua_State* state, const char* name);

    // Compiles and runs a text. With results not 0 the results stay on the stack.
    bool DoLuaString(const TString& text, int length = -1, int results = 0);
    // Compiles (once, through the compiled-code cache) and runs a script file.
    bool RunScript(const TString& fileName);
    // Calls the function under its arguments; returns the call's error code. On a suspended
    // script the call is handed to the coroutine.
    int RunFunction(int args, int results);
    // Resumes the coroutine with the top args values; returns the resume's error code.
    int Resume(int args);
    bool Animate() override;
    // Hands the function on the top to the suspended coroutine; false when it was not taken
    // (the function is then popped).
    virtual bool ResumeWith();
    // A coroutine of this state waits in a yield.
    bool IsSuspended() const { return mSuspended; }
    // The message of the last error a script file, a call or a resume ended with; empty when
    // none did. A coroutine that is no longer suspended after one has died of it.
    const TString& GetLastError() const { return mLastError; }

    double PopNumber();
    TString PopString();
    TColor PopColor();
    bool PopBool();
    void SetGlobal(const TString& name, const TString& value);

    lua_State* GetState() const { return mState; }
    // The script that registered the base functions of the state (the global "_SCRIPT").
    static TScript* FromState(lua_State* state);
    void AttachPending(TLuaObjectWrapper* wrapper) { mPending.push_back(wrapper); }
    static TString GetDefaultSearchPath();

protected:
    // lua_resume, noting whether the coroutine is left waiting in a yield.
    int ResumeState(int args);

private:
    void DeletePending();
    void ReportStringError(const TString& text, const char* stage);
    int ResumeThroughClosure(int args);
    void StartCoroutine();

    lua_State* mState;
    std::unique_ptr<TLuaThread> mThread;
    std::vector<TLuaObjectWrapper*> mPending;
    bool mSuspended = false;
    TString mLastError;
    // The script "_SCRIPT" named before this one registered itself in a shared global table.
    TScript* mPreviousScript = nullptr;
    bool mLibrariesLater;
};
