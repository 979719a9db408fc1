/*
 * Exercises the Lua binding layer and TScript. BindFunction, BindMember and BindRaw convert
 * arguments by the native parameter types and hand results back as script values.
 * TScript::DoLuaString reports failures by stage. Chunks that return a function run as coroutine
 * tasks that DoTask resumes. TScriptCode shares a compiled chunk while a holder keeps it, and
 * NewThread coroutines share their parent's globals. TLuaTable getters fall back on defaults and
 * leave the Lua stack as they found it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/files/assetindex.h"
#include "engine/files/assetmanager.h"
#include "engine/script/binding.h"
#include "engine/script/luatable.h"
#include "engine/script/scriptcode.h"
#include "tests/engine/script/binding/scripttest.h"

using scripttest::Eval;

namespace {

// Record and CheckText are free functions, so they report through globals that each test reads
// after the call.
TString gText;
int gInteger;
float gFloat;
bool gFlag;

void Record(TString text, int integer, float number, bool flag)
{
    gText = text;
    gInteger = integer;
    gFloat = number;
    gFlag = flag;
}

TString Describe(TString text, int integer)
{
    // Builds "text/integer", for example "n/4" for ('n', 4.5).
    return text + TString::Format("/%d", integer);
}

struct Counter
{
    int total = 0;
    bool Add(int n)
    {
        total += n;
        // The bool result lets a test see conversion both ways: adding 4 gives false, and adding 7
        // more reaches 11 and gives true.
        return total > 10;
    }
};

TEST(Binding, ArgumentsConvertByTheirNativeType)
{
    struct Case
    {
        const char* call;
        const char* text;
        int integer;
        float number;
        bool flag;
    };
    // Absent or nil arguments give defaults. Numbers become text such as "12", and ints truncate
    // toward zero (2.9 gives 2, -2.9 gives -2). A numeric string converts to a number. A flag
    // follows Lua truth, so 0 is true and only nil or false is false. A table gives empty text and
    // 0.
    const Case cases[] = {
        {"Record()", "", 0, 0, false},                     // absent arguments
        {"Record(nil, nil, nil, nil)", "", 0, 0, false},
        {"Record(12, 2.9, 1.5, 1)", "12", 2, 1.5f, true},  // a number arrives as its text
        {"Record('x', -2.9, '0.25', 0)", "x", -2, 0.25f, true},
        {"Record({}, '7', {}, false)", "", 7, 0, false},
    };
    TScript script;
    BindFunction(script.GetState(), "Record", &Record);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The "unset" marker exposes any call that never reached Record.
        gText = "unset";
        ASSERT_TRUE(script.DoLuaString(c.call));
        EXPECT_STREQ(gText.CStr(), c.text);
        EXPECT_EQ(gInteger, c.integer);
        EXPECT_FLOAT_EQ(gFloat, c.number);
        EXPECT_EQ(gFlag, c.flag);
    }
}

TEST(Binding, ResultsComeBackAsScriptValuesAndMembersReachTheirObject)
{
    TScript script;
    Counter counter;
    BindFunction(script.GetState(), "Describe", &Describe);
    BindMember(script.GetState(), "Add", &counter, &Counter::Add);
    EXPECT_EQ(Eval(script, "Describe('n', 4.5)"), "n/4");
    // A call with no arguments still returns a string, not nil.
    EXPECT_EQ(Eval(script, "type(Describe())"), "string");
    EXPECT_EQ(Eval(script, "Add(4)"), "false");
    EXPECT_EQ(Eval(script, "Add(7)"), "true");
    EXPECT_EQ(counter.total, 11);
    // Registering a name again replaces the function.
    BindFunction(script.GetState(), "Add", &Describe);
    EXPECT_EQ(Eval(script, "Add('a', 1)"), "a/1");
}

// A raw binding reads its arguments as it likes: counted from the top as well as from the bottom.
struct TopReader
{
    TString seen;
    int Read(lua_State* state)
    {
        // For Read(0.5, 'bottom', 'text', 3): -2 is 'text', -1 is 3, 1 is 0.5 and 4 is 3.
        seen = binding::Arg<TString>::Get(state, -2) + TString::Format(
                   "/%d/%g/%d", binding::Arg<int>::Get(state, -1), binding::Arg<double>::Get(state, 1),
                   binding::Arg<int>::Get(state, 4));
        return 0;
    }
};

TEST(Binding, ArgumentsReadFromTheTopAreTheTopValues)
{
    TScript script;
    TopReader reader;
    BindRaw(script.GetState(), "Read", &reader, &TopReader::Read);
    // The caller's registers just below the call hold values of the types read.
    ASSERT_TRUE(script.DoLuaString("local t, n = 'below', 99 Read(0.5, 'bottom', 'text', 3)"));
    EXPECT_STREQ(reader.seen.CStr(), "text/3/0.5/3");
    ASSERT_TRUE(script.DoLuaString("Read(2)"));
    // With a single argument, -2 lies below the arguments and reads as empty text, and 4 lies past
    // the top and reads 0.
    EXPECT_STREQ(reader.seen.CStr(), "/2/2/0");
}

int gWrongTexts;

// Expects n bytes of 'a' with a 'b' at position k (from 1).
void CheckText(TString text, int n, int k)
{
    std::string expected(static_cast<size_t>(n), 'a');
    expected[static_cast<size_t>(k - 1)] = 'b';
    // Counts mismatches instead of failing inside the callback, so the script loop runs to the
    // end.
    gWrongTexts += expected != text.CStr();
}

// Converted texts are shared by the script string's address; once a string is collected, another
// of the same length often takes its place and must not be handed the first one's text.
TEST(Binding, ATextArgumentIsNeverAnEarlierTextAtTheSameAddress)
{
    TScript script;
    BindFunction(script.GetState(), "CheckText", &CheckText);
    gWrongTexts = 0;
    // Every length up to 40 and every position of the 'b' are tried. collectgarbage after each
    // call frees the string so that the next string of that length can take its address.
    ASSERT_TRUE(script.DoLuaString("for n = 1, 40 do for k = 1, n do "
                                   "CheckText(string.rep('a', k - 1) .. 'b' .. string.rep('a', n - k), n, k) "
                                   "collectgarbage() end end"));
    EXPECT_EQ(gWrongTexts, 0);
}

TEST(Script, DoLuaStringReportsTheStageToTheLogAndToLuaErrorMessage)
{
    scripttest::LogFolder log;
    TScript script;
    // Defining LuaErrorMessage lets the script capture each report in gReported.
    ASSERT_TRUE(script.DoLuaString("function LuaErrorMessage(text) gReported = text end"));
    EXPECT_FALSE(script.DoLuaString("x = = 1"));
    EXPECT_TRUE(log.Has("DoLuaString Lua Error: "));
    // The log names the stage and echoes the failing source.
    EXPECT_TRUE(log.Has("when parsing x = = 1"));
    EXPECT_NE(Eval(script, "gReported").find("\twhen parsing"), std::string::npos);
    EXPECT_FALSE(script.DoLuaString("error('boom')"));
    EXPECT_NE(Eval(script, "gReported").find("boom\n\twhen running"), std::string::npos);
    EXPECT_TRUE(log.Has("Lua error: "));  // the handler saw the run-time error first
    // The stack is left empty after failed runs.
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

class Scripts : public ::testing::Test
{
protected:
    // RunScript and Load find their files through the current asset manager, which the destructor
    // unsets.
    Scripts() { TAssetManager::SetCurrent(&assets); }
    ~Scripts() override
    {
        TAssetManager::SetCurrent(nullptr);
        AssetIndexReset();
    }
    void AddScript(const char* name, const std::string& text)
    {
        // Each text lives in its own heap string for the fixture's life, so the pointer handed to
        // AssetIndexAdd stays valid as the vector grows.
        texts.push_back(std::make_unique<std::string>(text));
        AssetIndexAdd(name, texts.back()->data(), static_cast<int>(texts.back()->size()));
    }

    TAssetManager assets;
    std::vector<std::unique_ptr<std::string>> texts;
};

TEST_F(Scripts, AChunkReturningAFunctionRunsAsACoroutineUntilItsFirstYield)
{
    AddScript("scripts/co.lua", "return function() step = 1; coroutine.yield(); step = 2 end");
    TScript script;
    ASSERT_TRUE(script.RunScript("scripts/co.lua"));
    EXPECT_TRUE(script.IsSuspended());
    // Suspended but not stopped: the task stays due so that DoTask resumes the coroutine.
    EXPECT_FALSE(script.IsStopped());  // the task is due and resumes it
    EXPECT_EQ(Eval(script, "step"), "1");
    EXPECT_TRUE(script.DoTask());
    EXPECT_FALSE(script.IsSuspended());
    EXPECT_TRUE(script.IsStopped());
    EXPECT_EQ(Eval(script, "step"), "2");
    // A file the index lacks makes RunScript return false.
    EXPECT_FALSE(script.RunScript("scripts/missing.lua"));
}

TEST_F(Scripts, RunFunctionOnASuspendedScriptPassesAtMostSixArguments)
{
    AddScript("scripts/wait.lua", "return function() coroutine.yield() end");
    TScript script;
    ASSERT_TRUE(script.RunScript("scripts/wait.lua"));
    ASSERT_TRUE(script.IsSuspended());
    ASSERT_TRUE(script.DoLuaString(
        "function Args(...) gGot = '' for i = 1, arg.n do gGot = gGot .. tostring(arg[i]) .. ',' end end"));
    lua_State* state = script.GetState();
    lua_getglobal(state, "Args");
    for (int i = 1; i <= 8; ++i)
        lua_pushnumber(state, i);
    // Eight values were pushed above Args, but only the first six reach it.
    EXPECT_EQ(script.RunFunction(8, 0), 0);
    EXPECT_EQ(Eval(script, "gGot"), "1,2,3,4,5,6,");
}

TEST_F(Scripts, AScriptFileIsCompiledOnceWhileAHolderKeepsIt)
{
    AddScript("scripts/count.lua", "gRuns = (gRuns or 0) + 1");
    AddScript("scripts/bad.lua", "gRuns = = 1");
    TString error;
    std::shared_ptr<TScriptCode> first = TScriptCode::Load("scripts/count.lua", "", &error);
    ASSERT_TRUE(first);
    // Precompiled Lua chunks begin with the escape byte.
    EXPECT_EQ(first->GetCode().At(0), '\x1b');  // a compiled chunk, not source
    // While the first pointer is held, loading again returns the same object.
    EXPECT_EQ(TScriptCode::Load("scripts/count.lua", "", nullptr), first);
    TScript script;
    EXPECT_TRUE(script.RunScript("scripts/count.lua"));
    EXPECT_TRUE(script.RunScript("scripts/count.lua"));
    // Each RunScript executes the chunk, so two runs count 2.
    EXPECT_EQ(Eval(script, "gRuns"), "2");

    EXPECT_FALSE(TScriptCode::Load("scripts/bad.lua", "", &error));
    // The error names the file that failed.
    EXPECT_NE(std::string(error.CStr()).find("bad.lua"), std::string::npos);
    scripttest::LogFolder log;
    EXPECT_FALSE(script.RunScript("scripts/bad.lua"));
    EXPECT_TRUE(log.Has("Lua error: "));
}

TEST(Script, ACoroutineScriptSharesItsParentsGlobalsAndHandsBackTheScriptName)
{
    TScript script;
    std::unique_ptr<TScript> coroutine(script.NewThread());
    // FromState yields the most recently registered script for the state, here the new coroutine.
    EXPECT_EQ(TScript::FromState(script.GetState()), coroutine.get());  // the last registration
    ASSERT_TRUE(coroutine->DoLuaString("return function() gStep = 'one'; coroutine.yield(); gStep = 'two' end"));
    EXPECT_TRUE(coroutine->IsSuspended());
    EXPECT_FALSE(script.IsSuspended());
    EXPECT_EQ(Eval(script, "gStep"), "one");
    coroutine->DoTask();
    EXPECT_EQ(Eval(script, "gStep"), "two");
    coroutine.reset();
    // Once the coroutine is gone, the state maps back to its parent.
    EXPECT_EQ(TScript::FromState(script.GetState()), &script);
}

TEST(Script, PopBoolReadsFlagsAndLogsOtherTypes)
{
    struct Case
    {
        const char* value;
        bool expected;
        const char* logged;
    };
    // PopBool reads nil as false and numbers as nonzero is true, so 0 is false, unlike Lua truth.
    // Strings read false and are logged with their text. Tables read false and are logged with
    // their type number.
    const Case cases[] = {
        {"nil", false, nullptr},  {"true", true, nullptr}, {"0", false, nullptr},
        {"2", true, nullptr},     {"'yes'", false, "PopBool used on lua string yes"},
        {"{}", false, "isn't a number, a boolean, or nil. (type: 5)"},
    };
    TScript script;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        scripttest::LogFolder log;
        // Keeps one result on the stack for PopBool to consume.
        ASSERT_TRUE(script.DoLuaString(TString("return ") + c.value, -1, 1));
        EXPECT_EQ(script.PopBool(), c.expected);
        EXPECT_EQ(lua_gettop(script.GetState()), 0);
        if (c.logged)
            EXPECT_TRUE(log.Has(c.logged));
        else
            EXPECT_EQ(log.Text(), "");
    }
}

TEST(LuaTable, GettersFallBackOnTheirDefaultsAndKeepTheStack)
{
    TScript script;
    lua_State* state = script.GetState();
    ASSERT_TRUE(script.DoLuaString("return { 'one', 2, { 0.5, 0.25, 1 }, 'x' }", -1, 1));
    // The table is taken off the stack when it is wrapped.
    TLuaTable table(state);
    EXPECT_EQ(lua_gettop(state), 0);
    EXPECT_STREQ(table.GetString(1, "d").CStr(), "one");
    // A number element reads as its text.
    EXPECT_STREQ(table.GetString(2, "d").CStr(), "2");
    EXPECT_STREQ(table.GetString(9, "d").CStr(), "d");
    EXPECT_EQ(table.GetNumber(2, 7), 2);
    EXPECT_EQ(table.GetNumber(9, 7), 7);
    // Three elements: the default's alpha stays.
    EXPECT_EQ(table.GetColor(3, TColor(9, 9, 9, 0.75f)), TColor(0.5f, 0.25f, 1, 0.75f));
    EXPECT_EQ(table.GetColor(4, TColor(1, 2, 3, 4)), TColor(1, 2, 3, 4));
    // A non-table element gives null. A table element gives a new wrapper owned by the caller.
    EXPECT_EQ(table.GetTable(4), nullptr);
    std::unique_ptr<TLuaTable> inner(table.GetTable(3));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->GetNumber(2, 0), 0.25);
    EXPECT_EQ(lua_gettop(state), 0);
    // A bound function handed something else where it wants a table reads defaults.
    lua_pushnumber(state, 5);
    // Wrapping a non-table still pops it, and every getter then returns its default.
    TLuaTable number(state);
    EXPECT_EQ(number.GetNumber(1, 7), 7);
    EXPECT_EQ(number.GetColor(1, TColor(1, 2, 3, 4)), TColor(1, 2, 3, 4));
    EXPECT_EQ(lua_gettop(state), 0);
}

}  // namespace
