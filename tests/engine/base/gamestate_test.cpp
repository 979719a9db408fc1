/*
 * Tests the game state store: string values by name, "++name" counters, an ordered chain of
 * handlers that can consume writes and rewrite reads, a mute flag that drives a master volume, and
 * a global store tied to the platform object's lifetime. Volume counts how often its volume is
 * set. Handler logs each write to a shared journal under its tag, so the tests can compare the
 * journal with the exact order of calls. Handlers are handed over as raw pointers, and the last
 * test shows the store deleting them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/gamestate.h"
#include "engine/platform/platform.h"

namespace {

class Volume : public TMasterVolume
{
public:
    float GetMasterVolume() override { return volume; }
    void SetMasterVolume(float v) override
    {
        volume = v;
        ++changes;
    }
    float volume = 0.8f;
    int changes = 0;
};

// Notes what it is told; consumes or overrides the states it is given.
class Handler : public TGameStateHandler
{
public:
    // The journal is held by reference and must outlive the handler. This is why each test
    // declares it before the store, so the store and its handlers go first.
    Handler(std::vector<std::string>& journal, const char* tag) : mJournal(journal), mTag(tag) {}
    ~Handler() override { mJournal.push_back(mTag + ":deleted"); }
    bool OnSetState(const TString& name, const TString& value) override
    {
        mJournal.push_back(mTag + ":set " + name.CStr() + "=" + value.CStr());
        // Returning true consumes the write: later handlers are not told, and for "mute" the
        // volume is left alone.
        return name == consume;
    }
    TString GetState(const TString& name, const TString& value) override
    {
        return name == override_ ? TString("overridden") : value;
    }
    bool QueryMuteGame() override { return mute; }
    bool QueryPauseGame() override { return pause; }

    TString consume;
    TString override_;
    bool mute = false;
    bool pause = false;

private:
    std::vector<std::string>& mJournal;
    std::string mTag;
};

TEST(GameState, CountersCountUpWhateverValueIsGiven)
{
    TGameState store;
    store.SetState("score", "41");
    // A "++" write ignores its value and adds one to the stored number, so 41 becomes 42. A
    // missing name counts from 0, and so does a non-number, so "abc" becomes 1.
    store.SetState("++score", "999");
    EXPECT_EQ(store.GetState("score"), TString("42"));
    store.SetState("++x", "");
    EXPECT_EQ(store.GetState("x"), TString("1"));
    store.SetState("word", "abc");
    store.SetState("++word", "");
    EXPECT_EQ(store.GetState("word"), TString("1"));
    store.SetStateInt("big", 2147483647);
    store.SetState("++big", "");
    // The count wraps: 2147483647 plus one reads back as -2147483648.
    EXPECT_EQ(store.GetState("big"), TString("-2147483648"));
}

TEST(GameState, HandlersAreToldInOrderUntilOneConsumes)
{
    std::vector<std::string> journal;
    TGameState store;
    auto* first = new Handler(journal, "first");
    store.AddHandler(first);
    store.AddHandler(new Handler(journal, "second"));
    first->consume = "mine";
    // Handlers are told the name without "++" and the counted value, not the value given.
    store.SetState("++level", "ignored");
    // The first handler consumes "mine", so the second is never told, yet the value is still
    // stored.
    store.SetState("mine", "7");
    EXPECT_EQ(journal, (std::vector<std::string>{"first:set level=1", "second:set level=1",
                                                 "first:set mine=7"}));
    EXPECT_EQ(store.GetState("mine"), TString("7"));
}

TEST(GameState, MuteSavesAndRestoresTheMasterVolumeOnce)
{
    Volume volume;
    TGameState store;
    store.SetMasterVolume(&volume);
    // Unmuting while not muted leaves the volume untouched.
    store.SetState("mute", "0");
    EXPECT_EQ(volume.changes, 0);
    store.SetState("mute", "1");
    EXPECT_EQ(volume.volume, 0.0f);
    // A second mute is ignored, so the saved 0.8 is not overwritten by 0.
    store.SetState("mute", "1");
    EXPECT_EQ(volume.changes, 1);
    store.SetState("mute", "0");
    EXPECT_FLOAT_EQ(volume.volume, 0.8f);
    EXPECT_EQ(volume.changes, 2);
}

TEST(GameState, AConsumedMuteIsStoredButLeavesTheVolume)
{
    std::vector<std::string> journal;
    Volume volume;
    TGameState store;
    store.SetMasterVolume(&volume);
    auto* handler = new Handler(journal, "h");
    handler->consume = "mute";
    store.AddHandler(handler);
    // Because the write is consumed, the volume keeps its value, but the state still reads "1".
    store.SetState("mute", "1");
    EXPECT_EQ(volume.changes, 0);
    EXPECT_EQ(store.GetState("mute"), TString("1"));
}

TEST(GameState, ReadsPassThroughTheHandlers)
{
    std::vector<std::string> journal;
    TGameState store;
    auto* handler = new Handler(journal, "h");
    handler->override_ = "level";
    store.AddHandler(handler);
    store.SetState("level", "3");
    // Reads pass through each handler's GetState; a name never set gives an empty string.
    EXPECT_EQ(store.GetState("level"), TString("overridden"));
    EXPECT_EQ(store.GetState("absent"), TString(""));
}

TEST(GameState, QueriesAskTheHandlersAndMuteFallsBackToTheState)
{
    std::vector<std::string> journal;
    TGameState store;
    EXPECT_FALSE(store.QueryMuteGame());
    // With no handler, any nonzero mute value, here "2", counts as muted.
    store.SetState("mute", "2");
    EXPECT_TRUE(store.QueryMuteGame());
    store.SetState("mute", "0");
    auto* handler = new Handler(journal, "h");
    store.AddHandler(handler);
    EXPECT_FALSE(store.QueryPauseGame());
    handler->pause = true;
    handler->mute = true;
    // Once a handler is present, its answers decide.
    EXPECT_TRUE(store.QueryPauseGame());
    EXPECT_TRUE(store.QueryMuteGame());
    // Restart and jump-to-menu queries stay false when nothing asks for them.
    EXPECT_FALSE(store.QueryRestartMode());
    EXPECT_FALSE(store.QueryJumpToMenu());
}

class TestPlatform : public TPlatform {};

TEST(GameState, TheStoreExistsOnlyWithTheEngineObjectAndOwnsItsHandlers)
{
    std::vector<std::string> journal;
    // No store exists until a platform object is made.
    EXPECT_EQ(GetGameState(), nullptr);
    // A handler registered before the store exists is kept for it.
    AddGameStateHandler(new Handler(journal, "early"));
    EXPECT_TRUE(journal.empty());
    {
        // Making the platform creates the global store, and GetGameState returns that same store
        // on every call.
        TestPlatform platform;
        TGameState* store = GetGameState();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(GetGameState(), store);
        AddGameStateHandler(new Handler(journal, "late"));
        store->SetState("a", "b");
        // Both handlers saw the write in the order they were added, and DestroyGameState then
        // deletes them in that order.
        DestroyGameState();
        EXPECT_EQ(journal, (std::vector<std::string>{"early:set a=b", "late:set a=b", "early:deleted", "late:deleted"}));
    }
    // With the store destroyed and the platform gone, GetGameState is null again.
    EXPECT_EQ(GetGameState(), nullptr);
}

}  // namespace
