#pragma once

#include <cstring>
#include <vector>

#include "engine/base/cipher.h"
#include "engine/files/assetindex.h"
#include "engine/files/xmlnode.h"
#include "engine/system/settings.h"
#include "game/app/spriteholder.h"
#include "game/sim/bwflytext.h"
#include "game/sim/bwgameobject.h"
#include "game/sim/bwlevelroles.h"
#include "tests/game/app/gametest.h"

namespace simtest {

// The developer keys, through the cheat gate: a code that decrypts to the computer id.
inline void GrantCheats()
{
    SetSetting("computerid", "simtest");
    SetSetting("cheatcode", TCipher(GetConfig("encryptionkey")).EncryptString("simtest"));
}

// An object with a rectangular hit area that counts what the level does to it.
struct FakeObject : TBWGameObject {
    FakeObject(int type, TRect area) : type(type), area(area) {}
    int GetType() override { return type; }
    bool HitTest(const TPoint& p, const TDrawParams&) override
    {
        return !IsDisabled() && p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom;
    }
    bool Interact(TItemInfo* hand1, TItemInfo* hand2, bool testOnly) override
    {
        interactions.push_back(hand1 == hand2 && hand1->code == 0 && !testOnly);
        return true;
    }
    void Update(float dt) override { updated += dt; }
    void Refresh() override { ++refreshed; }

    int type;
    TRect area;
    std::vector<bool> interactions;  // true: one empty record for both hands, not a test
    float updated = 0;
    int refreshed = 0;
};

struct FakeHeroine : FakeObject, TBWHeroineRole {
    FakeHeroine() : FakeObject(9, TRect(0, 0, 0, 0)) {}
    void QueueAction(TBWGameObject* object) override { queued.push_back(object); }
    TItemInfo GetHandItem(int hand) override { return hands[hand & 1]; }
    void SetPose(int value) override { pose = value; }
    int GetPose() const override { return pose; }
    void ReplaceTarget(TBWGameObject* old, TBWGameObject* fresh) override { replaced.emplace_back(old, fresh); }
    void QueuePlace(TBWGameObject* place) override { places.push_back(place); }
    int CountHeldItems() override { return (hands[0].code != 0) + (hands[1].code != 0); }
    void ApplySpeedUpgrade() override { ++speedUpgrades; }

    std::vector<TBWGameObject*> queued;
    std::vector<TBWGameObject*> places;
    TItemInfo hands[2];
    int pose = 0;
    std::vector<std::pair<TBWGameObject*, TBWGameObject*>> replaced;
    int speedUpgrades = 0;
};

struct FakeQueue : FakeObject, TBWQueueRole {
    explicit FakeQueue(TRect area) : FakeObject(1, area) {}
    void DragGroups(const TPoint& point) override { dragTo = point; }
    void PickUpGroups() override { dragged = true; }
    void DropGroups() override { dragged = false; ++drops; }
    bool IsGroupDragged() override { return dragged; }
    bool IsGroupHovered() override { return hovered; }
    bool IsEmpty() override { return empty; }
    void ChangeMood(int amount) override { mood += amount; }
    void JukeboxMoodUp() override { ++jukeboxMoods; }
    void AdvanceEase() override { ++eases; }

    TPoint dragTo{-1, -1};
    bool dragged = false;
    bool hovered = false;
    bool empty = true;
    int drops = 0;
    int mood = 0;
    int eases = 0;
    int jukeboxMoods = 0;
};

// The game's data layer with a player, the sprite holder and restaurant 1's first level current.
class SimTest : public gametest::GameTest {
protected:
    SimTest()
    {
        TResourceManager::Create();
        TUserProfileManager::Create()->CreateNewUser("Ann");
        TSpriteHolder::Create();
        Data().SetCurrLevelNum(1);
    }
    ~SimTest() override
    {
        TBWFlyText::DeleteAll();  // money messages of objects tested without a level
        TSpriteHolder::Destroy();
    }

    TUserData& Data() { return *TUserData::Get(); }
    // A level element of the given text in place of the current one (kept by the test).
    void UseLevelElement(const char* xml)
    {
        levelDocument.ParseString(xml);
        TString name;
        levelDocument.ResetChildIterator();
        levelDocument.NextChild(name, Data().mLevelElement);
    }
    // Endless settings of the given text (kept by the caller) in the configuration cache.
    void UseEndlessSettings(const char* xml)
    {
        AssetIndexAdd("config/levels/endless.xml", xml, static_cast<int>(std::strlen(xml)));
        TResourceManager::Get()->ClearXmlCache();
        TResourceManager::Get()->LoadXml("config/levels/endless.xml");
    }
    // Starts an endless game of the given difficulty (1 to 3) in restaurant 1.
    void StartEndless(int mode)
    {
        TUserProfileManager::Get()->SetCurrentGameMode(mode);
        Data().SetCurrLevelNum(1);
    }
    TXmlNode levelDocument;
};

}  // namespace simtest
