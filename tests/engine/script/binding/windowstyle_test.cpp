/*
 * Tests TLuaWindowStyle, which reads style values from a window's Lua table and falls back to
 * gCurrentDefaultStyle and its parent chain for keys the table lacks. The Style fixture runs a
 * chunk that sets globals and returns a table. It wraps that table in a TLuaTable and builds the
 * style from table.get(), keeping both as members for the whole test. The tests check lookup
 * order, value conversion and logging, and that lookups leave the Lua stack empty.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/script/luaobjectwrapper.h"
#include "engine/script/luatable.h"
#include "engine/uiscript/luawindowstyle.h"
#include "tests/engine/script/binding/scripttest.h"

namespace {

// A style over the table a chunk returns, with the chunk's globals set.
class Style : public ::testing::Test
{
protected:
    TLuaWindowStyle& Over(const char* chunk)
    {
        // One result is kept so the returned table stays on the stack, where TLuaTable takes it.
        // EXPECT is used because an ASSERT cannot return a reference.
        EXPECT_TRUE(script.DoLuaString(chunk, -1, 1));
        table = std::make_unique<TLuaTable>(script.GetState());
        style = std::make_unique<TLuaWindowStyle>(table.get());
        return *style;
    }

    TScript script;
    std::unique_ptr<TLuaTable> table;
    std::unique_ptr<TLuaWindowStyle> style;
};

TEST_F(Style, KeysAreFoundInTheTableThenTheDefaultStyleAndItsParents)
{
    TLuaWindowStyle& s = Over(
        "local base = { font = 'base', size = 10, parent = { deep = 'yes' } }\n"
        "gCurrentDefaultStyle = { size = 12, parent = base }\n"
        "return { name = 'own', parent = { hidden = 'no' } }");
    EXPECT_STREQ(s.GetString("name", "").CStr(), "own");
    EXPECT_EQ(s.GetNumber("size", 0), 12);                 // the default style before its parent
    EXPECT_STREQ(s.GetString("font", "").CStr(), "base");  // the default style's parent
    EXPECT_STREQ(s.GetString("deep", "").CStr(), "yes");   // and that one's parent
    // The window table's own "parent" is not followed.
    EXPECT_STREQ(s.GetString("hidden", "absent").CStr(), "absent");
    // Walking the parent chain leaves nothing on the Lua stack.
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

TEST_F(Style, ValuesConvertAsScriptValues)
{
    scripttest::LogFolder log;
    TLuaWindowStyle& s = Over(
        "gCurrentDefaultStyle = nil\n"
        "return { w = '120', h = 'wide', fit0 = 0, fit2 = 2, fitText = 'yes', off = false,"
        "         tint = { 1, 0.5, 0, 0.25 }, graphics = { 'a' }, command = function() end }");
    EXPECT_EQ(s.GetInt("w", 5), 120);
    EXPECT_EQ(s.GetInt("h", 5), 0);  // a text that is not a number reads 0, not the default
    EXPECT_EQ(s.GetInt("x", 5), 5);
    EXPECT_FALSE(s.GetBool("fit0", true));
    EXPECT_TRUE(s.GetBool("fit2", false));
    EXPECT_FALSE(s.GetBool("off", true));  // false counts as present
    EXPECT_FALSE(log.Has("PopBool"));
    // A string read as a boolean gives false and logs a PopBool line naming the text.
    EXPECT_FALSE(s.GetBool("fitText", true));
    EXPECT_TRUE(log.Has("PopBool used on lua string yes"));
    EXPECT_EQ(s.GetColor("tint", TColor()), TColor(1, 0.5f, 0, 0.25f));
    EXPECT_EQ(s.GetColor("none", TColor(1, 1, 1, 1)), TColor(1, 1, 1, 1));
    std::unique_ptr<TLuaTable> graphics(s.GetTable("graphics"));
    ASSERT_TRUE(graphics);
    EXPECT_STREQ(graphics->GetString(1, "").CStr(), "a");
    EXPECT_EQ(s.GetTable("none"), nullptr);
    std::unique_ptr<TLuaFunction> command(s.GetFunction("command"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->Call(), 0);
    EXPECT_EQ(s.GetFunction("none"), nullptr);
}

TEST_F(Style, ACyclicParentChainEndsWithALogLineNamingTheKey)
{
    scripttest::LogFolder log;
    TLuaWindowStyle& s = Over(
        "local a = { } local b = { parent = a } a.parent = b\n"
        "gCurrentDefaultStyle = a\n"
        "return { }");
    // a and b are each other's parent. The lookup still ends, gives the default and logs the key
    // it was looking for.
    EXPECT_EQ(s.GetNumber("missing", 3), 3);
    EXPECT_TRUE(log.Has("'missing'"));
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

}  // namespace
