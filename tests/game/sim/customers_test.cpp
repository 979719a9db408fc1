/*
 * Google Test cases for the customer simulation: the queue of groups fed by a level schedule,
 * dragging groups onto places, place colours and requests, single customers' moods and their
 * neighbours, the speech bubble's fade, and a level built from the sample data. CustomersTest
 * registers inline XML under config names through the asset index and reloads the resource
 * manager's XML cache, so every queue, place or customer built afterwards reads that
 * configuration. The XML and the schedule must therefore be set before the object under test is
 * constructed. Derived fixtures add an endless game, a queue with a group already waiting, place
 * and customer helpers, and a loaded score system.
 */
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>

#include "engine/graphics/animatedsprite.h"
#include "engine/platform/platformwin32.h"
#include "game/app/resourcemanager.h"
#include "game/sim/bwcloud.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomergroup.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwcustomerqueue.h"
#include "game/sim/bwfxnoise.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwplate.h"
#include "game/sim/bwscoresys.h"
#include "tests/game/sim/simtest.h"

namespace {

// Four slots; one kind of customer with a wide standing box, seated boxes of four places in a
// row 100 pixels apart about the screen centre.
const char* const kQueueXml = R"(<customers_queue num_places_in_queue="4" pos_x1="50" pos_y1="400"
    pos_x2="50" pos_y2="300" pos_x3="50" pos_y3="200" pos_x4="50" pos_y4="100" off_between_customers_x="20"
    off_between_customers_y="10"/>)";

// Builds the four-place layout of set 4. Place i stands customers at (100 * i, 300) on layer 10 *
// i, with a square sitting box 80 wide centred on x; for i = 1 the box runs from (-340, -40) to
// (-260, 40).
std::string PlacesXml()
{
    std::string xml = R"(<customer_places off_chair_empty_x="-20" chair_move_speed="100"><set4>)";
    for (int i = 1; i <= 4; ++i) {
        // For i = 1..4 this gives -300, -200, -100 and 0.
        int x = 100 * i - 400;
        xml += "<place" + std::to_string(i) + " customer_pos_x=\"" + std::to_string(100 * i) +
               "\" customer_pos_y=\"300\" customer_layer=\"" + std::to_string(10 * i) + "\"><bbox_sitting a=\"" +
               std::to_string(x - 40) + "\" b=\"-40\" c=\"" + std::to_string(x + 40) + "\" d=\"-40\" e=\"" +
               std::to_string(x + 40) + "\" f=\"40\" g=\"" + std::to_string(x - 40) +
               "\" h=\"40\"/></place" + std::to_string(i) + ">";
    }
    return xml + "</set4></customer_places>";
}

// Wraps the given kind elements in the customers root with shared mood and interaction settings;
// the interaction delay's minimum and maximum are both 1.
std::string CustomersXml(const std::string& kinds)
{
    return R"(<customers fast_service_inc_mood_points="2" coffee_inc_mood_points1="3" mood_to_order_dessert="5"
        interaction_delay_min="1" interaction_delay_max="1">)" + kinds + "</customers>";
}

// Each customerNN element configures kind NN - 1, as the later tests pair them (customer08 and
// customer09 with kinds 7 and 8), so this element times kind 1, the kind that type 1 gives in
// restaurant 1.
const char* const kKindXml = R"(<customer02 stand_wait_time="110" sit_wait_time="110" sit_read_time="2"
    eat_dish_time="3" flirt_time="1" noise_time="1"/>)";

// Base fixture: the constructor installs the queue, places, customers and standing-box configs,
// then creates the places registry that MakePlaces fills; the destructor undoes both.
class CustomersTest : public simtest::SimTest {
protected:
    CustomersTest()
    {
        // Each UseXml call reloads every name registered so far, so the later files are loaded
        // alongside the earlier ones.
        UseXml("config/c_customers_queue.xml", kQueueXml);
        UseXml("config/c_customer_places.xml", PlacesXml());
        UseXml("config/c_customers.xml", CustomersXml(kKindXml));
        UseXml("config/c_customers_boxes.xml", R"(<customers_boxes><customer02><bbox_stand a="-10" b="-10"
            c="10" d="-10" e="10" f="10" g="-10" h="10"/></customer02></customers_boxes>)");
        CreatePlacesRegistry();
    }
    ~CustomersTest() override
    {
        // The registry is deleted first, then each place in places, which owns every place made by
        // MakePlaces or NewPlace.
        DeletePlacesRegistry();
        for (TBWCustomerPlace* place : places)
            delete place;
    }

    // std::list keeps each stored string in place as more are pushed, so the pointer passed to
    // AssetIndexAdd stays valid for the fixture's life. A name registered twice stays once in the
    // set, while the text list keeps both copies.
    void UseXml(const char* name, const std::string& xml)
    {
        texts.push_back(xml);
        AssetIndexAdd(name, texts.back().c_str(), static_cast<int>(texts.back().size()));
        names.insert(name);
        // The cache is cleared and every registered file is loaded again, so replacing one file,
        // as ServingTest does with the customers config, takes effect for objects built
        // afterwards.
        TResourceManager::Get()->ClearXmlCache();
        for (const std::string& used : names)
            TResourceManager::Get()->LoadXml(used.c_str());
    }
    // A story level whose one line holds the given customer elements.
    void UseSchedule(const std::string& customers)
    {
        // Kept in a member so the string passed to UseLevelElement outlives the call.
        schedule = "<level1><line1>" + customers + "</line1></level1>";
        UseLevelElement(schedule.c_str());
    }
    // Makes places 1 to 4 of set 4 in order, so places[i] is place i + 1. Each place is owned by
    // places, listed in the registry and added to the queue.
    void MakePlaces(TBWCustomerQueue& queue, int colour = 0)
    {
        for (int i = 1; i <= 4; ++i) {
            auto* place = new TBWCustomerPlace();
            place->SetColour(colour);
            place->LoadConfig(4, i);
            places.push_back(place);
            GetPlacesRegistry().push_back(place);
            queue.AddPlace(place);
        }
    }
    // The standing position of place i from PlacesXml, which is places[i - 1]; dragging to it aims
    // at that place.
    static TPoint Seat(int i) { return TPoint(100 * i, 300); }

    std::list<std::string> texts;
    std::set<std::string> names;
    std::string schedule;
    std::vector<TBWCustomerPlace*> places;
    // Draw parameters passed to HitTest.
    TDrawParams draw;
};

// A schedule entry numbered k of type 1, which is kind 1 in restaurant 1.
std::string Entry(int k, const std::string& attributes)
{
    return "<customer" + std::to_string(k) + " type=\"1\" " + attributes + "/>";
}

// ---- Queue and schedule

TEST_F(CustomersTest, TheFirstGroupArrivesAfterOneSecondWhateverItsTime)
{
    // Entry 1's time of 30 does not hold back the first group. Entry 2's time of 0.5 counts from
    // that arrival.
    UseSchedule(Entry(1, "time=\"30\" count=\"1\"") + Entry(2, "time=\"0.5\" count=\"1\""));
    TBWCustomerQueue queue;
    // 0.9 s is short of one second; another 0.2 s reaches 1.1 s and the first group arrives.
    EXPECT_FALSE(queue.UpdateArrivals(0.9f));
    EXPECT_TRUE(queue.UpdateArrivals(0.2f));
    EXPECT_FALSE(queue.IsEmpty());
    // 0.4 s after the first arrival is short of entry 2's 0.5 s; another 0.2 s reaches 0.6 s,
    // which passes it.
    EXPECT_FALSE(queue.UpdateArrivals(0.4f));
    EXPECT_TRUE(queue.UpdateArrivals(0.2f));
}

TEST_F(CustomersTest, ArrivalsMoveGroupsUpAndEmptySlotsAreFilledFromAbove)
{
    std::string line;
    for (int k = 1; k <= 5; ++k)
        line += Entry(k, "count=\"1\"");
    UseSchedule(line);
    TBWCustomerQueue queue;
    // Forced arrivals ignore times: three groups fill slots 0 to 2 and leave slot 3 empty.
    queue.ForceArrivals(3);
    auto slots = queue.GetSlots();
    ASSERT_NE(slots[2], nullptr);
    EXPECT_EQ(slots[3], nullptr);
    // The middle group leaves angry and fades out: the one above it moves down next frame.
    slots[1]->GetMembers()[0]->SetState(25);
    // One update with no time passed removes the group in slot 1 and moves the group from slot 2
    // down into it.
    queue.UpdateGroups(0);
    EXPECT_EQ(queue.GetSlots()[1], slots[2]);
    EXPECT_EQ(queue.GetSlots()[2], nullptr);
    // The last slot taken: the due entry waits.
    queue.ForceArrivals(2);
    EXPECT_NE(queue.GetSlots()[3], nullptr);
    EXPECT_FALSE(queue.UpdateArrivals(1.0f));
}

TEST_F(CustomersTest, AGroupTakesItsCountOfEntriesWithTheFirstKind)
{
    // Entry 1 has a count of 3, so entries 2 and 3 become its second and third members; entry 4
    // forms the next group alone.
    UseSchedule(Entry(1, "count=\"3\" color=\"0\" order_1=\"10\"") +
                "<customer2 type=\"4\" color=\"-1\" order_1=\"9\"/><customer3 color=\"2\" order_2=\"4\" "
                "order_3=\"5\" order_4=\"7\" order_5=\"9\"/>" +
                Entry(4, "count=\"1\" order_1=\"12\" order_5=\"10\""));
    TBWCustomerQueue queue;
    queue.ForceArrivals(1);
    const auto& members = queue.GetSlots()[0]->GetMembers();
    ASSERT_EQ(members.size(), 3u);
    // Every member takes the first entry's kind, and its colour is the entry's colour plus one: 0
    // becomes 1, -1 becomes 0 and 2 becomes 3.
    int colours[] = {1, 0, 3};
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(members[j]->GetKind(), 1);
        EXPECT_EQ(members[j]->GetColour(), colours[j]);
        // Only the first member of a group has mCounts set.
        EXPECT_EQ(members[j]->mCounts, j == 0);
    }
    EXPECT_EQ(members[0]->GetOrderPart(0), 3);
    EXPECT_EQ(members[1]->GetOrderPart(0), 9);
    EXPECT_EQ(members[2]->GetOrderPart(0), 100);
    EXPECT_EQ(members[2]->GetOrderPart(1), 2000);
    EXPECT_EQ(members[2]->GetOrderPart(2), 10000);
    EXPECT_EQ(members[2]->GetOrderPart(3), 100000);
    EXPECT_TRUE(members[2]->HasDessertWish());
    queue.ForceArrivals(1);
    // "order_5" naming a donut wins over "order_1".
    EXPECT_EQ(queue.GetSlots()[0]->GetMembers()[0]->GetOrderPart(0), 3);
}

TEST_F(CustomersTest, ALineIsReadUpToItsHundredthCustomerAndAGapEndsTheLines)
{
    std::string first;
    for (int k = 1; k <= 101; ++k)
        first += Entry(k, "count=\"1\"");
    schedule = "<level1><line1>" + first + "</line1><line2>" + Entry(1, "") + "</line2><line4>" + Entry(1, "") +
               "</line4></level1>";
    UseLevelElement(schedule.c_str());
    TBWCustomerQueue queue;
    EXPECT_EQ(queue.GetSchedule().size(), 101u);
}

TEST_F(CustomersTest, CountsBeyondTheScheduleOrBelowOneStillBringSomeone)
{
    // A count of 0 still makes a group of one. The count of 5 leaves only the two remaining
    // entries, so the second group has two members, and after that nothing is left to arrive.
    UseSchedule(Entry(1, "count=\"0\"") + Entry(2, "count=\"5\"") + Entry(3, ""));
    TBWCustomerQueue queue;
    queue.ForceArrivals(1);
    EXPECT_EQ(queue.GetSlots()[0]->GetMembers().size(), 1u);
    queue.ForceArrivals(1);
    EXPECT_EQ(queue.GetSlots()[0]->GetMembers().size(), 2u);
    EXPECT_FALSE(queue.UpdateArrivals(10.0f));
}

// Every schedule value outside its range is logged with the level file and the element, and a
// usable value takes its place; absent values read as 0 without a word.
TEST_F(CustomersTest, ScheduleValuesOutOfRangeAreLoggedWithTheFileAndReplaced)
{
    // Each case holds one customer1 attribute string, the log text expected after the element
    // path, and the kind, colour, count, second order and time read for that entry.
    struct Case {
        const char* attributes;
        const char* logged;  // null: nothing
        int kind, colour, count, order2;
        float time;
    } cases[] = {
        {"type=\"2\" color=\"5\" count=\"2\" order_2=\"17\" time=\"2.5\"", nullptr, 2, 6, 2, 17, 2.5f},
        {"", nullptr, 0, 1, 0, 0, 0},
        {"type=\"99\"", "\"type\" (\"99\") is not a whole number from 1 to 5; kind 0 is used", 0, 1, 0, 0, 0},
        {"type=\"two\"", "\"type\" (\"two\") is not a whole number from 1 to 5; kind 0 is used", 0, 1, 0, 0, 0},
        {"type=\"0\"", "\"type\" (\"0\") is not a whole number from 1 to 5; kind 0 is used", 0, 1, 0, 0, 0},
        {"type=\"-2\"", "\"type\" (\"-2\") is not a whole number from 1 to 5; kind 0 is used", 0, 1, 0, 0, 0},
        {"count=\"2000000000\"", "\"count\" (\"2000000000\") is not a whole number from 1 to 3; 3 is used", 0, 1, 3, 0, 0},
        {"count=\"-3\"", "\"count\" (\"-3\") is not a whole number from 1 to 3; 1 is used", 0, 1, 1, 0, 0},
        {"color=\"6\"", "\"color\" (\"6\") is not a whole number from -1 to 5; -1 is used", 0, 0, 0, 0, 0},
        {"order_2=\"-1\"", "\"order_2\" (\"-1\") is not a whole number from 0 to 17; 0 is used", 0, 1, 0, 0, 0},
        {"time=\"-4\"", "\"time\" (\"-4\") is not a number of seconds from 0 on; 0 is used", 0, 1, 0, 0, 0},
        {"time=\"nan\"", "\"time\" (\"nan\") is not a number of seconds from 0 on", 0, 1, 0, 0, 0},
        {"abs_time=\"1e40\"", "\"abs_time\" (\"1e40\") is not a number of seconds from 0 on", 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // customer2 and customer3 give the schedule its expected three entries; only customer1
        // carries the attributes under test.
        std::string pack = std::string("<pack><levels><level1><line1><customer1 ") + c.attributes +
                           "/><customer2/><customer3/></line1></level1></levels></pack>";
        UseXml("config/levels/pack1.xml", pack);
        // Level 1 of the pack is made current so the queue reads the pack file just installed.
        Data().SetCurrLevelNum(1);
        // The log before construction is cut off, so only the queue constructor's messages are
        // checked.
        std::string before = LogText();
        TBWCustomerQueue queue;
        std::string log = LogText().substr(before.size());
        ASSERT_EQ(queue.GetSchedule().size(), 3u);
        const TCustomerSpawn& first = queue.GetSchedule().front();
        EXPECT_EQ(first.kind, c.kind);
        EXPECT_EQ(first.colour, c.colour);
        EXPECT_EQ(first.count, c.count);
        EXPECT_EQ(first.orders[1], c.order2);
        EXPECT_EQ(first.time, c.time);
        // An error is logged exactly when a message is expected; the second case shows that absent
        // attributes log nothing.
        EXPECT_EQ(log.find("ERROR") != std::string::npos, c.logged != nullptr) << log;
        if (c.logged) {
            // Each message is prefixed with the level file, then the level, line and element path.
            EXPECT_NE(log.find(std::string("ERROR: config/levels/pack1.xml: level1 line1/customer1 ") + c.logged),
                      std::string::npos) << log;
        }
    }
}

TEST_F(CustomersTest, ForcedArrivalsGiveUpWhenNobodyCanArrive)
{
    UseSchedule(Entry(1, "count=\"1\"") + Entry(2, "count=\"1\" time=\"0.25\""));
    TBWCustomerQueue queue;
    // Two forced arrivals bring both entries, even though entry 2's 0.25 s has not passed.
    queue.ForceArrivals(2);
    EXPECT_NE(queue.GetSlots()[1], nullptr);
    queue.ForceArrivals(1);  // the schedule is exhausted
    queue.SetDisabled(true);
    // With the queue disabled, three forced arrivals add no group, so slot 2 stays empty.
    queue.ForceArrivals(3);
    EXPECT_EQ(queue.GetSlots()[2], nullptr);
}

TEST_F(CustomersTest, KindsFollowTheRestaurantAndType)
{
    struct Case {
        unsigned restaurant;
        int type;
        int kind;
    } cases[] = {{1, 3, 0}, {1, 1, 1}, {5, 2, 9}, {3, 1, 6}, {4, 5, 2}, {7, 2, 9}, {2, 6, 0}, {2, 0, 0}};
    for (const Case& c : cases) {
        Data().mRestaurant = c.restaurant;
        EXPECT_EQ(TBWCustomerQueue::CustomerKind(c.type), c.kind) << c.restaurant << " " << c.type;
    }
    EXPECT_EQ(TBWCustomerQueue::OrderPartCode(13), 5000);
    // 18 is past the highest order value, 17, that the schedule accepts, and it gives code 0.
    EXPECT_EQ(TBWCustomerQueue::OrderPartCode(18), 0);
}

TEST_F(CustomersTest, EveryKindARestaurantSeatsHasItsPicturesAndEveryRestaurantItsChairs)
{
    // Checks files on disk under the source directory that the build's macro names, not the asset
    // index.
    const std::filesystem::path assets = OSTRAND_SOURCE_DIR "/assets";
    for (unsigned restaurant = 1; restaurant <= 5; ++restaurant) {
        Data().mRestaurant = restaurant;
        for (int type = 1; type <= 5; ++type) {
            int kind = TBWCustomerQueue::CustomerKind(type);
            // Folders are named by kind + 1 in two digits: kind 1 gives "customers/02/" and kind 9
            // gives "customers/10/".
            std::string folder = std::string("customers/") + (kind < 9 ? "0" : "") + std::to_string(kind + 1) + "/";
            for (const char* pose : {"stand_happy.xml", "sit_read_menu_mask.xml", "flirt.xml", "legs_mask.xml"})
                EXPECT_TRUE(std::filesystem::exists(assets / (folder + pose))) << folder << pose;
        }
        // Restaurant 5 sits on restaurant 1's chairs.
        std::string chairs = "restaurants/" + std::to_string(restaurant == 5 ? 1 : restaurant) + "/chairs/";
        for (const char* name : {"chair_turquoise01.xml", "tray_grey01.png", "chair_nums.xml"})
            EXPECT_TRUE(std::filesystem::exists(assets / (chairs + name))) << chairs << name;
    }
}

// ---- The endless modes' queue

// An endless game of the given difficulty in the restaurant of `level`, with a platform object
// whose generator seeds each queue differently.
class EndlessQueueTest : public CustomersTest {
protected:
    // Keeps the lent platform object in win32 for the fixture's life; the destructor detaches it
    // from the platform.
    EndlessQueueTest()
    {
        win32 = gametest::LendPlatformObject(platform, dir);
    }
    ~EndlessQueueTest() override { platform.SetPlatformWin32(nullptr); }

    void StartEndlessAt(int level)
    {
        // Game mode 1 is the endless mode, as the fixture's comment says.
        TUserProfileManager::Get()->SetCurrentGameMode(1);
        Data().SetCurrLevelNum(level);
    }
    // The next group to arrive; the one before it has left the queue.
    TBWCustomerGroup* NextGroup(TBWCustomerQueue& queue)
    {
        // Sets state 25 on the lead member of every occupied slot. The earlier queue test shows
        // that a group marked this way is removed on the next update.
        for (TBWCustomerGroup* group : queue.GetSlots())
            if (group)
                group->GetMembers()[0]->SetState(25);
        queue.UpdateGroups(0);
        // With every slot empty, the forced arrival lands in slot 0.
        queue.ForceArrivals(1);
        return queue.GetSlots()[0];
    }

    std::unique_ptr<TPlatformWin32> win32;
};

// Six single customers told apart by their orders: entry k (from 0) orders order number k + 1.
std::string Numbered(const char* extra)
{
    // Colour -1 makes every entry grey, so the colour check below shows what the endless queue
    // assigns.
    std::string line;
    for (int k = 1; k <= 6; ++k)
        line += Entry(k, "count=\"1\" color=\"-1\" order_1=\"" + std::to_string(k) + "\" " + extra);
    return line;
}

// Maps the lead member's first order code back to its entry index, 0 to 5, by comparing it with
// the codes of orders 1 to 6; it returns -1 if none matches.
int EntryOf(const TBWCustomerGroup* group)
{
    int code = group->GetMembers()[0]->GetOrderPart(0);
    for (int k = 1; k <= 6; ++k)
        if (TBWCustomerQueue::OrderPartCode(k) == code)
            return k - 1;
    return -1;
}

// The schedule starts at a random entry and wraps at its end; it is shuffled on a timer by a
// drawn number of entries; every customer takes a colour, grey ones too, which its entry keeps.
TEST_F(EndlessQueueTest, TheScheduleStartsAnywhereWrapsIsShuffledAndColoursEveryone)
{
    StartEndlessAt(1);
    UseSchedule(Numbered("time=\"1\""));
    std::set<int> starts;
    // Twenty queues, each with a fresh start. If every queue started at the same one of six
    // entries by chance, the check would fail; that happens with probability (1/6)^19.
    for (int i = 0; i < 20; ++i) {
        TBWCustomerQueue queue;
        starts.insert(EntryOf(NextGroup(queue)));
    }
    EXPECT_GT(starts.size(), 1u);
    TBWCustomerQueue queue;
    int entry = EntryOf(NextGroup(queue));
    // Seven arrivals from six entries go past entry 5 at least once, so the wrap to entry 0 is
    // covered.
    for (int i = 0; i < 7; ++i) {
        TBWCustomerGroup* group = NextGroup(queue);
        EXPECT_EQ(EntryOf(group), (entry + 1) % 6) << "from " << entry;
        entry = EntryOf(group);
        int colour = group->GetMembers()[0]->GetColour();
        EXPECT_TRUE(colour >= 1 && colour <= 6) << colour;
    }
    // The schedule's own entries are recoloured too, not only the customers made from them.
    for (const TCustomerSpawn& spawn : queue.GetSchedule())
        EXPECT_TRUE(spawn.colour >= 1 && spawn.colour <= 6) << spawn.colour;

    // Every 2.5 seconds two entries are skipped: the entry due when the shuffle comes is left.
    std::string config = kQueueXml;
    // The shuffle settings go just before the closing "/>" of the queue element, so the skip and
    // the period are both fixed.
    config.insert(config.rfind("/>"),
                  R"( min_customer_off="2" max_customer_off="2" min_shuffle_time="2.5" max_shuffle_time="2.5")");
    UseXml("config/c_customers_queue.xml", config);
    TBWCustomerQueue shuffled;
    std::vector<int> arrived;
    // 0.1 s steps for up to 6 s, stopping after three arrivals.
    for (int step = 0; step < 60 && arrived.size() < 3; ++step)
        if (shuffled.UpdateArrivals(0.1f))
            arrived.push_back(EntryOf(shuffled.GetSlots()[0]));
    ASSERT_EQ(arrived.size(), 3u);
    EXPECT_EQ((arrived[1] - arrived[0] + 6) % 6, 1);
    // With entries one second apart, entry a arrives at 1 s and a + 1 at 2 s. At 2.5 s entry a + 2
    // is due, and skipping two makes a + 4 the next, three after a + 1.
    EXPECT_EQ((arrived[2] - arrived[1] + 6) % 6, 3);
}

// The arrivals are eased by stages: single customers of the easier kinds with simpler dishes.
TEST_F(EndlessQueueTest, EasingStagesLetInSingleEasierCustomersUntilTheLastIsPassed)
{
    StartEndlessAt(11);  // restaurant 2: types 0 to 5 are kinds 0 to 5
    std::string line;
    for (int k = 1; k <= 3; ++k)
        line += "<customer" + std::to_string(k) + R"( type="5" count="3" order_2="3" order_3="5" order_4="7"/>)";
    UseSchedule(line);
    struct Case {
        int stage;
        size_t members;
        int leastKind, mostKind;  // of the kinds the customers come as
        bool dropsPart;           // one of parts 2 and 3 is dropped
        bool keepsLastPart;       // part 4 stays
    } cases[] = {{1, 1, 0, 1, true, false}, {2, 1, 0, 2, true, true}, {3, 1, 0, 3, false, true},
        {0, 3, 5, 5, false, true}};
    // One queue for all cases, so the cases must stay in the order in which AdvanceEase moves
    // through the stages.
    TBWCustomerQueue queue;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        ASSERT_EQ(queue.GetEaseStage(), c.stage);
        std::set<int> dropped;
        for (int i = 0; i < 12; ++i) {
            TBWCustomerGroup* group = NextGroup(queue);
            ASSERT_EQ(group->GetMembers().size(), c.members);
            TBWCustomer* customer = group->GetMembers()[0];
            EXPECT_GE(customer->GetKind(), c.leastKind);
            EXPECT_LE(customer->GetKind(), c.mostKind);
            // Counts how many of parts 1 and 2 are still ordered: 1 when a part is dropped, 2 when
            // none is.
            int kept = (customer->GetOrderPart(1) != 0) + (customer->GetOrderPart(2) != 0);
            EXPECT_EQ(kept, c.dropsPart ? 1 : 2);
            if (customer->GetOrderPart(1) == 0)
                dropped.insert(1);
            if (customer->GetOrderPart(2) == 0)
                dropped.insert(2);
            EXPECT_EQ(customer->GetOrderPart(3), c.keepsLastPart ? 100000 : 0);
        }
        EXPECT_EQ(dropped.size(), c.dropsPart ? 2u : 0u) << "either part may go";
        // Moves to the next case's stage; after stage 3 it reaches stage 0.
        queue.AdvanceEase();
    }
}

// Story levels let customers in while there is time left, endless games while customers may
// still be lost.
TEST_F(EndlessQueueTest, ArrivalsStopWhenTheTimeIsUpOrNoMoreCustomersMayBeLost)
{
    struct Case {
        bool endless;
        float time;
        int allowance;
        bool arrives;
    } cases[] = {{false, 10, 0, true}, {false, 0, 5, false}, {true, 0, 1, true}, {true, 10, 0, false}};
    for (const Case& c : cases) {
        if (c.endless)
            StartEndlessAt(1);
        else
            TUserProfileManager::Get()->SetCurrentGameMode(0);
        // The schedule is set again for each case, after the game mode has changed.
        UseSchedule(Numbered(""));
        Data().SetLevelTime(c.time);
        Data().GetWorkingRecord().mEndlessAllowance = c.allowance;
        TBWCustomerQueue queue;
        // Five seconds is well past the one second after which a first group arrives in the queue
        // tests above.
        queue.Update(5.0f);
        EXPECT_EQ(!queue.IsEmpty(), c.arrives) << c.endless << " " << c.time << " " << c.allowance;
    }
}

// ---- Groups and dragging

class DragTest : public CustomersTest {
protected:
    DragTest()
    {
        // Entry 1 has a count of 3, so entries 2 and 3 join it as one group of three.
        UseSchedule(Entry(1, "count=\"3\"") + Entry(2, "") + Entry(3, ""));
        queue = std::make_unique<TBWCustomerQueue>();
        MakePlaces(*queue);
        queue->ForceArrivals(1);
        // The group is forced in and given a second, then its slot and member order are kept;
        // arrival is a copy of that order for later comparisons.
        queue->Update(1.0f);  // faded in
        group = queue->GetSlots()[0];
        arrival = group->GetMembers();
    }
    // Hovers the member at `index` of the waiting row and picks the group up by it.
    void PickUp(int index)
    {
        // The member's float position is truncated to whole pixels for the hit test that decides
        // which member is picked up.
        TVec2 at = arrival[index]->GetPosition();
        queue->HitTest(TPoint(static_cast<int>(at.x), static_cast<int>(at.y)), draw);
        queue->PickUpGroups();
    }
    // The i-th target, counted from the start of GetTargets.
    TBWCustomerPlace* Target(int i) { return *std::next(group->GetTargets().begin(), i); }

    std::unique_ptr<TBWCustomerQueue> queue;
    TBWCustomerGroup* group = nullptr;
    std::vector<TBWCustomer*> arrival;
};

TEST_F(DragTest, AGroupPreviewsARunOfFreePlacesAndSitsDownInThatOrder)
{
    PickUp(1);
    EXPECT_TRUE(queue->IsGroupDragged());
    // Picking up by a member moves that member to the front of the group.
    EXPECT_EQ(group->GetMembers()[0], arrival[1]);
    // Over place 2 the run covers places 2 to 4.
    queue->DragGroups(Seat(2));
    ASSERT_EQ(group->GetTargets().size(), 3u);
    EXPECT_EQ(Target(0), places[1]);
    EXPECT_EQ(arrival[1]->GetState(), 6);
    EXPECT_EQ(places[3]->GetChairFrame(), 0);
    // Over place 3 the grabbed member moves to index 1, so the run still starts at place 2, one
    // place before the mouse.
    queue->DragGroups(Seat(3));
    EXPECT_EQ(Target(0), places[1]);
    EXPECT_EQ(group->GetGrabbedIndex(), 1);
    EXPECT_EQ(group->GetMembers()[1], arrival[1]);
    std::vector<TBWCustomer*> order = group->GetMembers();
    // The drop seats the members in their current order from the run's first place.
    queue->DropGroups();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(places[i + 1]->GetCustomer(), order[i]);
    EXPECT_EQ(places[2]->GetCustomer()->GetState(), 8);
    EXPECT_EQ(places[1]->GetCustomer()->mRightNeighbour, order[1]);
    // The seated group no longer counts as waiting, so the next update leaves the queue empty.
    queue->UpdateGroups(0);
    EXPECT_TRUE(queue->IsEmpty());
}

TEST_F(DragTest, NoRunAtTheFirstPlaceOrOverASeatedCustomerPreviewsNothing)
{
    PickUp(1);
    // Over place 4 the other two members would need places 5 and 6, which do not exist.
    queue->DragGroups(Seat(4));  // no place after the last for the others
    EXPECT_TRUE(group->GetTargets().empty());
    queue->DragGroups(Seat(2));
    queue->DragGroups(Seat(3));
    // After place 3 the grabbed index is 1, so over place 1 the run would have to start before the
    // first place. Nothing is previewed and the index drops to 0.
    queue->DragGroups(Seat(1));
    EXPECT_TRUE(group->GetTargets().empty());
    EXPECT_EQ(group->GetGrabbedIndex(), 0);
    EXPECT_EQ(group->GetMembers()[0], arrival[1]);
    EXPECT_EQ(arrival[0]->GetState(), 2);
    EXPECT_EQ(places[2]->GetChairFrame(), 1);
    // With the index now 0, the same place starts a run of places 1 to 3.
    queue->DragGroups(Seat(1));
    EXPECT_EQ(Target(2), places[2]);
    // Released away from the places: back in arrival order.
    queue->DragGroups(TPoint(700, 50));
    queue->DropGroups();
    EXPECT_EQ(group->GetMembers(), arrival);
    EXPECT_EQ(group->GetGrabbedIndex(), -1);
    EXPECT_EQ(places[0]->GetChairFrame(), 1);
}

TEST_F(DragTest, ALeavingGroupFollowsTheMouseAndGoesBack)
{
    // Marks one member with state 1, which LoseMood gives at mood 0 in the mood test below. While
    // a member is in that state, no run is previewed and neither member's state changes.
    PickUp(0);
    arrival[2]->SetState(1);
    queue->DragGroups(Seat(2));
    EXPECT_TRUE(group->GetTargets().empty());
    EXPECT_EQ(arrival[1]->GetState(), 2);
    EXPECT_EQ(arrival[2]->GetState(), 1);
    queue->DropGroups();
    EXPECT_FALSE(queue->IsGroupDragged());
}

// A member whose patience runs out while the group is held still over places has left: the drop
// seats nobody and the group goes back to its slot.
TEST_F(DragTest, AMemberWhoLeavesWhileHeldOverThePlacesIsNeverSeated)
{
    // The score system must exist for the lost customer to be counted.
    TBWScoreSys::Create()->Load();
    PickUp(0);
    queue->DragGroups(Seat(2));
    ASSERT_EQ(group->GetTargets().size(), 3u);
    // With its patience gone, the member enters state 1 while the run is still previewed.
    arrival[0]->LoseMood(10);
    ASSERT_EQ(arrival[0]->GetState(), 1);
    queue->DropGroups();
    for (TBWCustomerPlace* place : places) {
        EXPECT_EQ(place->GetCustomer(), nullptr);
        EXPECT_EQ(place->GetChairFrame(), 1);
    }
    EXPECT_FALSE(queue->IsGroupDragged());
    EXPECT_EQ(group->GetMembers(), arrival);
    EXPECT_EQ(arrival[1]->GetState(), 2) << "the others stand up again";
    EXPECT_EQ(Data().GetWorkingRecord().mCustomersLostOnQueue, 1);
    TBWScoreSys::Destroy();
}

// A member that has faded out is gone until the queue deletes its group on its next update: a drag
// or a drop before then neither stands it up again nor seats it.
TEST_F(DragTest, AMemberGoneWhileHeldIsNeitherStoodUpNorSeated)
{
    // Runs twice on the same group: the drop ends over the places in the first pass and away from
    // them in the second.
    for (bool overPlaces : {true, false}) {
        SCOPED_TRACE(overPlaces);
        PickUp(0);
        queue->DragGroups(Seat(2));
        arrival[0]->SetState(25);
        queue->DragGroups(overPlaces ? Seat(2) : TPoint(700, 50));
        queue->DropGroups();
        EXPECT_EQ(arrival[0]->GetState(), 25);
        for (TBWCustomerPlace* place : places)
            EXPECT_EQ(place->GetCustomer(), nullptr);
        // Resets the member so the second pass can pick the group up again.
        arrival[0]->SetState(2);
    }
}

TEST_F(DragTest, ARunThatMeetsASeatedCustomerLeavesItsChairDrawnIn)
{
    // The guest is seated at place 4 directly, without coming through the queue.
    auto* guest = new TBWCustomer();
    guest->SetKind(1);
    guest->Init();
    places[3]->Seat(guest);
    PickUp(0);
    queue->DragGroups(Seat(2));  // places 2 to 4, the fourth taken
    EXPECT_TRUE(group->GetTargets().empty());
    EXPECT_EQ(places[1]->GetChairFrame(), 1);
    EXPECT_EQ(places[3]->GetChairFrame(), 0);
    // Even after a full second of sliding, place 4's chair offset stays at 0.
    places[3]->UpdateChairSlide(1.0f);
    EXPECT_EQ(places[3]->GetChairOffset().x, 0.0f) << "the chair stays under the guest";
}

TEST_F(DragTest, AGroupGoneWhilePreviewedLetsItsChairsOut)
{
    PickUp(0);
    queue->DragGroups(Seat(2));
    ASSERT_EQ(places[2]->GetChairFrame(), 0);
    // A member marked gone during the preview makes the next update remove the whole group, after
    // which every chair is back at frame 1.
    arrival[1]->SetState(25);  // faded out
    queue->UpdateGroups(0);
    EXPECT_TRUE(queue->IsEmpty());
    for (TBWCustomerPlace* place : places)
        EXPECT_EQ(place->GetChairFrame(), 1);
}

// ---- Places

class PlaceTest : public CustomersTest {
protected:
    // A kind-1 customer of the given colour, initialised but not seated.
    TBWCustomer* NewCustomer(int colour)
    {
        auto* customer = new TBWCustomer();
        customer->SetKind(1);
        customer->SetColour(colour);
        customer->Init();
        return customer;
    }
    TBWCustomerPlace* NewPlace(int colour)
    {
        auto* place = new TBWCustomerPlace();
        place->SetColour(colour);
        // Every place from NewPlace uses place 1 of set 4, and places owns each one.
        place->LoadConfig(4, 1);
        places.push_back(place);
        return place;
    }
    // Marks the seated customer gone and updates the place with no time passed; the tests then
    // seat the next customer on the same place.
    void Leave(TBWCustomerPlace* place)
    {
        place->GetCustomer()->SetState(25);
        place->Update(0);
    }
};

TEST_F(PlaceTest, ColourBonusesChainUpToFourAndOtherColoursTakeTheChair)
{
    // The score system is loaded for the chain bonuses.
    TBWScoreSys::Create()->Load();
    TBWCustomerPlace* place = NewPlace(1);
    // A grey customer on a colour-1 place takes the place's colour and starts the chain at 2.
    place->Seat(NewCustomer(0));
    EXPECT_EQ(place->GetCustomer()->GetColour(), 1);
    EXPECT_EQ(place->GetChainCount(), 2);
    EXPECT_EQ(place->GetCustomer()->GetState(), 8);
    // Three more colour-1 customers would bring the chain to 5 without a limit; it stops at 4.
    for (int i = 0; i < 3; ++i) {
        Leave(place);
        place->Seat(NewCustomer(1));
    }
    EXPECT_EQ(place->GetChainCount(), 4);
    Leave(place);
    EXPECT_TRUE(place->GetChainSprite()->IsVisible());
    EXPECT_EQ(place->GetChainSprite()->GetCurrentFrame(), 2);
    // A customer of another colour resets the chain to 1 and recolours the place to its own
    // colour.
    place->Seat(NewCustomer(3));
    EXPECT_EQ(place->GetChainCount(), 1);
    EXPECT_EQ(place->GetColour(), 3);
    TBWCustomerPlace* grey = NewPlace(0);
    // A grey place with a grey customer keeps colour 0 and starts no chain.
    grey->Seat(NewCustomer(0));
    EXPECT_EQ(grey->GetChainCount(), 1);
    EXPECT_EQ(grey->GetCustomer()->GetColour(), 0);
    TBWScoreSys::Destroy();
}

TEST_F(PlaceTest, AColourWithoutAChairPictureChangesNothing)
{
    TBWCustomerPlace* place = NewPlace(2);
    // Colour 7 is refused, so the place keeps colour 2.
    place->SetColour(7);
    EXPECT_EQ(place->GetColour(), 2);
    // A customer of colour -1 leaves the place's colour and chain as they are.
    place->Seat(NewCustomer(-1));
    EXPECT_EQ(place->GetColour(), 2);
    EXPECT_EQ(place->GetChainCount(), 1);
}

TEST_F(PlaceTest, RequestsFollowTheCustomersStateAndCoffeeIsTakenWhereWanted)
{
    TBWCustomerPlace* place = NewPlace(0);
    place->Seat(NewCustomer(0));
    TItemInfo empty0, empty1;
    // Empty hands get no response before the customer asks for anything.
    EXPECT_FALSE(place->Interact(&empty0, &empty1, false));
    TBWCustomer* customer = place->GetCustomer();
    customer->SetState(21);
    EXPECT_EQ(place->GetItem().code, 1);
    TItemInfo coffee{0, false, 6};
    // The coffee stays in hand, with code 6 still set, yet the call returns true.
    EXPECT_TRUE(place->Interact(&coffee, &empty1, true));  // refused, but the click collects payment
    EXPECT_EQ(coffee.code, 6);
    customer->SetState(7);  // glad over 21 still asks to pay
    EXPECT_EQ(place->GetItem().code, 1);
    customer->SetState(21);
    // Only after state 20 is the coffee taken: the hand's code becomes 0 and the customer moves to
    // state 22.
    customer->SetState(20);
    EXPECT_TRUE(place->Interact(&coffee, &empty1, false));
    EXPECT_EQ(coffee.code, 0);
    EXPECT_EQ(customer->GetState(), 22);
}

// ---- Customers

class CustomerTest : public PlaceTest {
protected:
    // Three customers of the given kinds waiting side by side for their orders; the middle one
    // knows both neighbours.
    static std::vector<std::unique_ptr<TBWCustomer>> Row(std::initializer_list<int> kinds)
    {
        // All three customers wait in state 9. Only the middle one is linked to its neighbours; a
        // test that needs the outer ones linked sets them itself.
        std::vector<std::unique_ptr<TBWCustomer>> row;
        for (int kind : kinds) {
            row.push_back(std::make_unique<TBWCustomer>());
            row.back()->SetKind(kind);
            row.back()->Init();
            row.back()->SetState(9);
        }
        row[1]->mLeftNeighbour = row[0].get();
        row[1]->mRightNeighbour = row[2].get();
        return row;
    }
};

TEST_F(CustomerTest, MoodStaysWithinItsLimitsAndFreezesHold)
{
    TBWCustomer* customer = NewCustomer(1);
    customer->SetState(0);
    // One second after state 0 the customer has moved to state 2.
    customer->Update(1.0f);
    EXPECT_EQ(customer->GetState(), 2);
    // Gaining 0 points still leaves the mood at 10 and the state at 5.
    customer->GainMood(0);
    EXPECT_EQ(customer->GetMood(), 10);
    EXPECT_EQ(customer->GetState(), 5);
    customer->mFrozen = true;
    customer->LoseMood(4);
    EXPECT_EQ(customer->GetMood(), 10);
    customer->mFrozen = false;
    // 10 - 7 leaves 3, which is mood level 1; the next loss of 5 stops at 0 and sets state 1.
    customer->LoseMood(7);
    EXPECT_EQ(customer->GetMood(), 3);
    EXPECT_EQ(customer->GetMoodLevel(), 1);
    customer->LoseMood(5);
    EXPECT_EQ(customer->GetMood(), 0);
    EXPECT_EQ(customer->GetState(), 1);
    delete customer;
}

TEST_F(CustomerTest, APaidDishLeavesADirtyPlateToClear)
{
    TBWScoreSys::Create()->Load();
    TBWCustomerPlace* place = NewPlace(0);
    TBWCustomer* customer = NewCustomer(0);
    // The parts add up to the item code the place shows, 100 + 1000 = 1100.
    customer->SetOrderPart(0, 100);
    customer->SetOrderPart(1, 1000);
    place->Seat(customer);
    // 2.5 s is past sit_read_time's 2 s, but the bubble still shows code 0 until a further second
    // has passed.
    place->Update(2.5f);
    EXPECT_EQ(customer->GetState(), 9);
    EXPECT_EQ(place->GetItem().code, 0);  // the bubble still fades in
    place->Update(1.0f);
    EXPECT_EQ(place->GetItem().code, 1100);
    TItemInfo wrong{0, false, 1200}, dish{0, false, 1100}, none;
    // A dish of code 1200 is refused; the right dish is taken from the second hand.
    EXPECT_FALSE(place->Interact(&wrong, &none, false));
    EXPECT_TRUE(place->Interact(&none, &dish, false));
    EXPECT_EQ(customer->GetState(), 12);
    // 3.5 s passes eat_dish_time's 3 s.
    place->Update(3.5f);
    EXPECT_EQ(customer->GetState(), 21);
    // The mood drops to nothing after the meal: the customer enters state 23 and the place shows
    // item code 2.
    customer->LoseMood(10);
    EXPECT_EQ(customer->GetState(), 23);
    EXPECT_EQ(place->GetItem().code, 2);
    // Clearing the item returns true and leaves the place showing nothing.
    EXPECT_TRUE(customer->SetItem(TItemInfo()));
    EXPECT_EQ(place->GetItem().code, 0);
    TBWScoreSys::Destroy();
}

// Reading, waiting, eating and dessert times of a diner of kind 1.
const char* const kDinerXml = R"(<customer02 stand_wait_time="110" sit_wait_time="110" sit_read_time="2"
    eat_dish_time="3" chili_eat_time="5" powered_chili_eat_time="7" sit_wait_dessert_time="30"
    eat_dessert_time="2"/>)";

class ServingTest : public CustomerTest {
protected:
    // Replaces kind 1's timings with the diner's timings before any customer is made, and loads
    // the score system that prices and tips need; the destructor destroys it.
    ServingTest()
    {
        UseXml("config/c_customers.xml", CustomersXml(kDinerXml));
        TBWScoreSys::Create()->Load();
    }
    ~ServingTest() override { TBWScoreSys::Destroy(); }

    // A customer seated on a new place, waiting for its dish of left part 1 on a plate.
    TBWCustomer* WaitingForADish(TBWCustomerPlace*& place, bool dessert)
    {
        // Uses the same steps and times as the plate test above; place is returned through the
        // reference.
        place = NewPlace(0);
        TBWCustomer* customer = NewCustomer(0);
        customer->SetOrderPart(0, 100);
        customer->SetOrderPart(1, 1000);
        customer->SetDessertWish(dessert);
        place->Seat(customer);
        place->Update(2.5f);
        place->Update(1.0f);  // the bubble has faded in
        EXPECT_EQ(place->GetItem().code, 1100);
        return customer;
    }
    static int Score() { return static_cast<int>(TUserData::Get()->GetLevelScore()); }
    static int Price(int index) { return TBWScoreSys::Get()->GetPrice(index); }
    // A bare click collects the price and the tips of the mood.
    static void CollectPayment(TBWCustomerPlace* place, TBWCustomer* customer)
    {
        int before = Score();
        int mood = customer->GetMood();
        TItemInfo hand0, hand1;
        ASSERT_TRUE(place->Interact(&hand0, &hand1, false));
        EXPECT_EQ(customer->GetState(), 22);
        // At mood 10 the tip is the price stored at kMaxMood; below that, ComputeTips gives it.
        int tips = mood == 10 ? Price(TBWScoreSys::kMaxMood) : TBWScoreSys::Get()->ComputeTips(mood);
        EXPECT_EQ(Score() - before, customer->GetPrice() + tips);
    }
};

// The dish's chili picks the eating state and how long the meal lasts; each ends over a dirty plate.
TEST_F(ServingTest, TheChiliOfADishChoosesTheMealAndItsLength)
{
    struct Case {
        int chili;
        int state;
        float eatTime;
    } cases[] = {{0, 12, 3}, {1, 13, 5}, {2, 14, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chili);
        TBWCustomerPlace* place = nullptr;
        TBWCustomer* customer = WaitingForADish(place, false);
        TItemInfo dish{c.chili, false, 1100}, none;
        ASSERT_TRUE(place->Interact(&none, &dish, false));
        EXPECT_EQ(customer->GetState(), c.state);
        EXPECT_TRUE(customer->GetPlate()->IsEating());
        // Half a second before the meal's end the customer is still eating; half a second after
        // it, the meal is over.
        place->Update(c.eatTime - 0.5f);
        EXPECT_EQ(customer->GetState(), c.state);
        place->Update(1.0f);
        EXPECT_EQ(customer->GetState(), 21);
        EXPECT_EQ(customer->GetPlate()->GetItem().code, 2);
        CollectPayment(place, customer);
    }
}

// A customer who wants dessert pays with a bare click, after the dessert or at once without it.
TEST_F(ServingTest, ADessertWishEndsInAPaymentWithOrWithoutTheDessert)
{
    for (bool served : {true, false}) {
        SCOPED_TRACE(served);
        TBWCustomerPlace* place = nullptr;
        TBWCustomer* customer = WaitingForADish(place, true);
        TItemInfo dish{0, false, 1100}, none;
        ASSERT_TRUE(place->Interact(&dish, &none, false));
        // 3.5 s passes the 3 s meal, and the customer then waits in state 10 for dessert.
        place->Update(3.5f);
        ASSERT_EQ(customer->GetState(), 10);
        place->Update(1.0f);  // the bubble fades in with the dessert
        EXPECT_EQ(place->GetItem().code, 9);
        if (served) {
            int before = Score();
            TItemInfo dessert{0, false, 9};
            ASSERT_TRUE(place->Interact(&none, &dessert, false));
            EXPECT_EQ(customer->GetState(), 11);
            // The second delivery of a run, and the dessert's bonus.
            EXPECT_EQ(Score() - before, 2 * Price(TBWScoreSys::kDeliver) + Price(TBWScoreSys::kDessert));
            // 2.5 s passes eat_dessert_time's 2 s.
            place->Update(2.5f);
            ASSERT_EQ(customer->GetState(), 21);
        }
        // Without the dessert, payment is collected straight from state 10.
        CollectPayment(place, customer);
    }
}

// A noise maker whose neighbours do not react makes its noise alone; one that reacts is disturbed.
TEST_F(ServingTest, ANoiseMakerDisturbsOnlyNeighboursThatReact)
{
    for (int reaction : {0, 2}) {
        // customer03 sets how kind 2 reacts; customer04 gives the kind-3 noise maker two seconds
        // of noise.
        UseXml("config/c_customers.xml", CustomersXml(std::string(kDinerXml) +
            R"(<customer03 noise_reaction=")" + std::to_string(reaction) + R"(" sit_wait_time="110"/>
               <customer04 noise_time="2" sit_wait_time="110"/>)"));
        auto row = Row({2, 3, 2});
        row[1]->Update(1.0f);
        EXPECT_EQ(row[1]->GetState(), 19);
        // Neighbours that react enter state 20; otherwise they stay in state 9.
        int neighbours = reaction ? 20 : 9;
        EXPECT_EQ(row[0]->GetState(), neighbours);
        EXPECT_EQ(row[2]->GetState(), neighbours);
        EXPECT_GT(TBWFXNoise::GetLiveCount(), 0u);
        // The second second ends the two-second noise.
        row[1]->Update(1.0f);
        EXPECT_EQ(row[1]->GetState(), 9);
        // Removes the noise effects so the second pass starts with none live.
        TBWFXNoise::DeleteAll();
    }
}

TEST_F(CustomerTest, AKindEightBetweenTwoKindSevensSetsAllThreeFlirting)
{
    UseXml("config/c_customers.xml",
           CustomersXml(R"(<customer08 flirt_reaction="2" flirt_time="1" sit_wait_time="110"/>
               <customer09 flirt_reaction="3" flirt_time="2" sit_wait_time="110"/>)"));
    auto row = Row({7, 8, 7});
    for (auto& customer : row)
        customer->LoseMood(5);
    // The outer customers are linked to the middle one, which Row alone leaves unset.
    row[0]->mRightNeighbour = row[2]->mLeftNeighbour = row[1].get();
    row[1]->Update(1.0f);
    for (auto& customer : row)
        EXPECT_EQ(customer->GetState(), 18);
    // The total of 2.5 s passes kind 8's flirt_time of 2 s, configured by customer09.
    row[1]->Update(1.5f);
    EXPECT_EQ(row[1]->GetState(), 7);
    EXPECT_EQ(row[1]->GetMood(), 8);
    EXPECT_EQ(row[1]->GetUnderlyingState(), 9);
}

TEST_F(CustomerTest, ABubbleHiddenWhileFadingInFadesOutFromWhereItWas)
{
    TBWCloud cloud;
    cloud.ShowItem(TItemInfo{0, false, 3}, 0);
    cloud.Appear();
    // 0.1 s into the fade-in the bubble reports no item yet.
    cloud.Update(0.1f);
    EXPECT_EQ(cloud.GetItem().code, 0);
    cloud.Hide();
    cloud.Update(0.05f);
    // 0.05 s after Hide the alpha is about 0.255, and 0.1 s later it has reached 0.
    EXPECT_NEAR(cloud.GetAlpha(), 0.255f, 1e-4);
    cloud.Update(0.1f);
    EXPECT_EQ(cloud.GetAlpha(), 0.0f);
    EXPECT_EQ(cloud.GetItem().code, 0);
}

// ---- The level with the sample data

class CustomersSampleTest : public simtest::SimTest {};

TEST_F(CustomersSampleTest, TheLevelBuildsThePlacesAndTheQueueLetsTheFirstGroupIn)
{
    TBWLevel level;
    ASSERT_EQ(level.GetPlaces().size(), 4u);
    // The queue is the last object the level builds.
    auto* queue = dynamic_cast<TBWCustomerQueue*>(level.GetObjects().back());
    ASSERT_NE(queue, nullptr);
    ASSERT_FALSE(queue->GetSchedule().empty());
    queue->ForceArrivals(1);
    EXPECT_FALSE(queue->IsEmpty());
    // The developer keys reach seated customers too.
    TBWCustomerPlace* place = level.GetPlaces()[0];
    place->Seat(new TBWCustomer());
    // The customer is seated directly and set to state 9, not brought in through the queue.
    place->GetCustomer()->SetState(9);
    level.ChangeAllMoods(-4);
    EXPECT_EQ(place->GetCustomer()->GetMood(), 6);
}

// A guest who leaves angry after the meal leaves the dirty plate behind and keeps the place until
// it is cleared: the plate must show on the table, over the tray, in every layout of places.
TEST_F(CustomersSampleTest, AGuestsPlateLiesOverItsTrayInEveryLayout)
{
    // Every layout from 1 to 9 places, and each place index within it.
    for (int count = 1; count <= 9; ++count) {
        for (int index = 1; index <= count; ++index) {
            SCOPED_TRACE(std::to_string(count) + " places, place " + std::to_string(index));
            TBWCustomerPlace place;
            place.LoadConfig(count, index);
            place.Seat(new TBWCustomer());
            EXPECT_GT(place.GetCustomer()->GetPlate()->GetLayerSprite(0)->GetLayer(),
                      place.GetTraySprite()->GetLayer());
        }
    }
}

}  // namespace
