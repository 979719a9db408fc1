#include <filesystem>
#include <set>
#include <string>

#include "engine/graphics/animatedsprite.h"
#include "game/app/resourcemanager.h"
#include "game/sim/bwcloud.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomergroup.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwcustomerqueue.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwscoresys.h"
#include "tests/game/sim/simtest.h"

namespace {

// Four slots; one kind of customer with a wide standing box, seated boxes of four places in a
// row 100 pixels apart about the screen centre.
const char* const kQueueXml = R"(<customers_queue num_places_in_queue="4" pos_x1="50" pos_y1="400"
    pos_x2="50" pos_y2="300" pos_x3="50" pos_y3="200" pos_x4="50" pos_y4="100" off_between_customers_x="20"
    off_between_customers_y="10"/>)";

std::string PlacesXml()
{
    std::string xml = R"(<customer_places off_chair_empty_x="-20" chair_move_speed="100"><set4>)";
    for (int i = 1; i <= 4; ++i) {
        int x = 100 * i - 400;
        xml += "<place" + std::to_string(i) + " customer_pos_x=\"" + std::to_string(100 * i) +
               "\" customer_pos_y=\"300\" customer_layer=\"" + std::to_string(10 * i) + "\"><bbox_sitting a=\"" +
               std::to_string(x - 40) + "\" b=\"-40\" c=\"" + std::to_string(x + 40) + "\" d=\"-40\" e=\"" +
               std::to_string(x + 40) + "\" f=\"40\" g=\"" + std::to_string(x - 40) +
               "\" h=\"40\"/></place" + std::to_string(i) + ">";
    }
    return xml + "</set4></customer_places>";
}

std::string CustomersXml(const std::string& kinds)
{
    return R"(<customers fast_service_inc_mood_points="2" coffee_inc_mood_points1="3" mood_to_order_dessert="5"
        interaction_delay_min="1" interaction_delay_max="1">)" + kinds + "</customers>";
}

const char* const kKindXml = R"(<customer02 stand_wait_time="110" sit_wait_time="110" sit_read_time="2"
    eat_dish_time="3" flirt_time="1" noise_time="1"/>)";

class CustomersTest : public simtest::SimTest {
protected:
    CustomersTest()
    {
        UseXml("config/c_customers_queue.xml", kQueueXml);
        UseXml("config/c_customer_places.xml", PlacesXml());
        UseXml("config/c_customers.xml", CustomersXml(kKindXml));
        UseXml("config/c_customers_boxes.xml", R"(<customers_boxes><customer02><bbox_stand a="-10" b="-10"
            c="10" d="-10" e="10" f="10" g="-10" h="10"/></customer02></customers_boxes>)");
        CreatePlacesRegistry();
    }
    ~CustomersTest() override
    {
        DeletePlacesRegistry();
        for (TBWCustomerPlace* place : places)
            delete place;
    }

    void UseXml(const char* name, const std::string& xml)
    {
        texts.push_back(xml);
        AssetIndexAdd(name, texts.back().c_str(), static_cast<int>(texts.back().size()));
        names.insert(name);
        TResourceManager::Get()->ClearXmlCache();
        for (const std::string& used : names)
            TResourceManager::Get()->LoadXml(used.c_str());
    }
    // A story level whose one line holds the given customer elements.
    void UseSchedule(const std::string& customers)
    {
        schedule = "<level1><line1>" + customers + "</line1></level1>";
        UseLevelElement(schedule.c_str());
    }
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
    static TPoint Seat(int i) { return TPoint(100 * i, 300); }

    std::list<std::string> texts;
    std::set<std::string> names;
    std::string schedule;
    std::vector<TBWCustomerPlace*> places;
    TDrawParams draw;
};

std::string Entry(int k, const std::string& attributes)
{
    return "<customer" + std::to_string(k) + " type=\"1\" " + attributes + "/>";
}

// ---- Queue and schedule

TEST_F(CustomersTest, TheFirstGroupArrivesAfterOneSecondWhateverItsTime)
{
    UseSchedule(Entry(1, "time=\"30\" count=\"1\"") + Entry(2, "time=\"0.5\" count=\"1\""));
    TBWCustomerQueue queue;
    EXPECT_FALSE(queue.UpdateArrivals(0.9f));
    EXPECT_TRUE(queue.UpdateArrivals(0.2f));
    EXPECT_FALSE(queue.IsEmpty());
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
    queue.ForceArrivals(3);
    auto slots = queue.GetSlots();
    ASSERT_NE(slots[2], nullptr);
    EXPECT_EQ(slots[3], nullptr);
    // The middle group leaves angry and fades out: the one above it moves down next frame.
    slots[1]->GetMembers()[0]->SetState(25);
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
    UseSchedule(Entry(1, "count=\"3\" color=\"0\" order_1=\"10\"") +
                "<customer2 type=\"4\" color=\"-1\" order_1=\"9\"/><customer3 color=\"2\" order_2=\"4\" "
                "order_3=\"5\" order_4=\"7\" order_5=\"9\"/>" +
                Entry(4, "count=\"1\" order_1=\"12\" order_5=\"10\""));
    TBWCustomerQueue queue;
    queue.ForceArrivals(1);
    const auto& members = queue.GetSlots()[0]->GetMembers();
    ASSERT_EQ(members.size(), 3u);
    int colours[] = {1, 0, 3};
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(members[j]->GetKind(), 1);
        EXPECT_EQ(members[j]->GetColour(), colours[j]);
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
    UseSchedule(Entry(1, "count=\"0\"") + Entry(2, "count=\"5\"") + Entry(3, ""));
    TBWCustomerQueue queue;
    queue.ForceArrivals(1);
    EXPECT_EQ(queue.GetSlots()[0]->GetMembers().size(), 1u);
    queue.ForceArrivals(1);
    EXPECT_EQ(queue.GetSlots()[0]->GetMembers().size(), 2u);
    EXPECT_FALSE(queue.UpdateArrivals(10.0f));
}

TEST_F(CustomersTest, ForcedArrivalsGiveUpWhenNobodyCanArrive)
{
    UseSchedule(Entry(1, "count=\"1\"") + Entry(2, "count=\"1\" time=\"0.25\""));
    TBWCustomerQueue queue;
    queue.ForceArrivals(2);
    EXPECT_NE(queue.GetSlots()[1], nullptr);
    queue.ForceArrivals(1);  // the schedule is exhausted
    queue.SetDisabled(true);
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
    EXPECT_EQ(TBWCustomerQueue::OrderPartCode(18), 0);
}

TEST_F(CustomersTest, EveryKindARestaurantSeatsHasItsPicturesAndEveryRestaurantItsChairs)
{
    const std::filesystem::path assets = OSTRAND_SOURCE_DIR "/assets";
    for (unsigned restaurant = 1; restaurant <= 5; ++restaurant) {
        Data().mRestaurant = restaurant;
        for (int type = 1; type <= 5; ++type) {
            int kind = TBWCustomerQueue::CustomerKind(type);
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

// ---- Groups and dragging

class DragTest : public CustomersTest {
protected:
    DragTest()
    {
        UseSchedule(Entry(1, "count=\"3\"") + Entry(2, "") + Entry(3, ""));
        queue = std::make_unique<TBWCustomerQueue>();
        MakePlaces(*queue);
        queue->ForceArrivals(1);
        queue->Update(1.0f);  // faded in
        group = queue->GetSlots()[0];
        arrival = group->GetMembers();
    }
    // Hovers the member at `index` of the waiting row and picks the group up by it.
    void PickUp(int index)
    {
        TVec2 at = arrival[index]->GetPosition();
        queue->HitTest(TPoint(static_cast<int>(at.x), static_cast<int>(at.y)), draw);
        queue->PickUpGroups();
    }
    TBWCustomerPlace* Target(int i) { return *std::next(group->GetTargets().begin(), i); }

    std::unique_ptr<TBWCustomerQueue> queue;
    TBWCustomerGroup* group = nullptr;
    std::vector<TBWCustomer*> arrival;
};

TEST_F(DragTest, AGroupPreviewsARunOfFreePlacesAndSitsDownInThatOrder)
{
    PickUp(1);
    EXPECT_TRUE(queue->IsGroupDragged());
    EXPECT_EQ(group->GetMembers()[0], arrival[1]);
    queue->DragGroups(Seat(2));
    ASSERT_EQ(group->GetTargets().size(), 3u);
    EXPECT_EQ(Target(0), places[1]);
    EXPECT_EQ(arrival[1]->GetState(), 6);
    EXPECT_EQ(places[3]->GetChairFrame(), 0);
    queue->DragGroups(Seat(3));
    EXPECT_EQ(Target(0), places[1]);
    EXPECT_EQ(group->GetGrabbedIndex(), 1);
    EXPECT_EQ(group->GetMembers()[1], arrival[1]);
    std::vector<TBWCustomer*> order = group->GetMembers();
    queue->DropGroups();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(places[i + 1]->GetCustomer(), order[i]);
    EXPECT_EQ(places[2]->GetCustomer()->GetState(), 8);
    EXPECT_EQ(places[1]->GetCustomer()->mRightNeighbour, order[1]);
    queue->UpdateGroups(0);
    EXPECT_TRUE(queue->IsEmpty());
}

TEST_F(DragTest, NoRunAtTheFirstPlaceOrOverASeatedCustomerPreviewsNothing)
{
    PickUp(1);
    queue->DragGroups(Seat(4));  // no place after the last for the others
    EXPECT_TRUE(group->GetTargets().empty());
    queue->DragGroups(Seat(2));
    queue->DragGroups(Seat(3));
    queue->DragGroups(Seat(1));
    EXPECT_TRUE(group->GetTargets().empty());
    EXPECT_EQ(group->GetGrabbedIndex(), 0);
    EXPECT_EQ(group->GetMembers()[0], arrival[1]);
    EXPECT_EQ(arrival[0]->GetState(), 2);
    EXPECT_EQ(places[2]->GetChairFrame(), 1);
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
    TBWScoreSys::Create()->Load();
    PickUp(0);
    queue->DragGroups(Seat(2));
    ASSERT_EQ(group->GetTargets().size(), 3u);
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

TEST_F(DragTest, ARunThatMeetsASeatedCustomerLeavesItsChairDrawnIn)
{
    auto* guest = new TBWCustomer();
    guest->SetKind(1);
    guest->Init();
    places[3]->Seat(guest);
    PickUp(0);
    queue->DragGroups(Seat(2));  // places 2 to 4, the fourth taken
    EXPECT_TRUE(group->GetTargets().empty());
    EXPECT_EQ(places[1]->GetChairFrame(), 1);
    EXPECT_EQ(places[3]->GetChairFrame(), 0);
    places[3]->UpdateChairSlide(1.0f);
    EXPECT_EQ(places[3]->GetChairOffset().x, 0.0f) << "the chair stays under the guest";
}

TEST_F(DragTest, AGroupGoneWhilePreviewedLetsItsChairsOut)
{
    PickUp(0);
    queue->DragGroups(Seat(2));
    ASSERT_EQ(places[2]->GetChairFrame(), 0);
    arrival[1]->SetState(25);  // faded out
    queue->UpdateGroups(0);
    EXPECT_TRUE(queue->IsEmpty());
    for (TBWCustomerPlace* place : places)
        EXPECT_EQ(place->GetChairFrame(), 1);
}

// ---- Places

class PlaceTest : public CustomersTest {
protected:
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
        place->LoadConfig(4, 1);
        places.push_back(place);
        return place;
    }
    void Leave(TBWCustomerPlace* place)
    {
        place->GetCustomer()->SetState(25);
        place->Update(0);
    }
};

TEST_F(PlaceTest, ColourBonusesChainUpToFourAndOtherColoursTakeTheChair)
{
    TBWScoreSys::Create()->Load();
    TBWCustomerPlace* place = NewPlace(1);
    place->Seat(NewCustomer(0));
    EXPECT_EQ(place->GetCustomer()->GetColour(), 1);
    EXPECT_EQ(place->GetChainCount(), 2);
    EXPECT_EQ(place->GetCustomer()->GetState(), 8);
    for (int i = 0; i < 3; ++i) {
        Leave(place);
        place->Seat(NewCustomer(1));
    }
    EXPECT_EQ(place->GetChainCount(), 4);
    Leave(place);
    EXPECT_TRUE(place->GetChainSprite()->IsVisible());
    EXPECT_EQ(place->GetChainSprite()->GetCurrentFrame(), 2);
    place->Seat(NewCustomer(3));
    EXPECT_EQ(place->GetChainCount(), 1);
    EXPECT_EQ(place->GetColour(), 3);
    TBWCustomerPlace* grey = NewPlace(0);
    grey->Seat(NewCustomer(0));
    EXPECT_EQ(grey->GetChainCount(), 1);
    EXPECT_EQ(grey->GetCustomer()->GetColour(), 0);
    TBWScoreSys::Destroy();
}

TEST_F(PlaceTest, AColourWithoutAChairPictureChangesNothing)
{
    TBWCustomerPlace* place = NewPlace(2);
    place->SetColour(7);
    EXPECT_EQ(place->GetColour(), 2);
    place->Seat(NewCustomer(-1));
    EXPECT_EQ(place->GetColour(), 2);
    EXPECT_EQ(place->GetChainCount(), 1);
}

TEST_F(PlaceTest, RequestsFollowTheCustomersStateAndCoffeeIsTakenWhereWanted)
{
    TBWCustomerPlace* place = NewPlace(0);
    place->Seat(NewCustomer(0));
    TItemInfo empty0, empty1;
    EXPECT_FALSE(place->Interact(&empty0, &empty1, false));
    TBWCustomer* customer = place->GetCustomer();
    customer->SetState(21);
    EXPECT_EQ(place->GetItem().code, 1);
    TItemInfo coffee{0, false, 6};
    EXPECT_TRUE(place->Interact(&coffee, &empty1, true));  // refused, but the click collects payment
    EXPECT_EQ(coffee.code, 6);
    customer->SetState(7);  // glad over 21 still asks to pay
    EXPECT_EQ(place->GetItem().code, 1);
    customer->SetState(21);
    customer->SetState(20);
    EXPECT_TRUE(place->Interact(&coffee, &empty1, false));
    EXPECT_EQ(coffee.code, 0);
    EXPECT_EQ(customer->GetState(), 22);
}

// ---- Customers

class CustomerTest : public PlaceTest {};

TEST_F(CustomerTest, MoodStaysWithinItsLimitsAndFreezesHold)
{
    TBWCustomer* customer = NewCustomer(1);
    customer->SetState(0);
    customer->Update(1.0f);
    EXPECT_EQ(customer->GetState(), 2);
    customer->GainMood(0);
    EXPECT_EQ(customer->GetMood(), 10);
    EXPECT_EQ(customer->GetState(), 5);
    customer->mFrozen = true;
    customer->LoseMood(4);
    EXPECT_EQ(customer->GetMood(), 10);
    customer->mFrozen = false;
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
    customer->SetOrderPart(0, 100);
    customer->SetOrderPart(1, 1000);
    place->Seat(customer);
    place->Update(2.5f);
    EXPECT_EQ(customer->GetState(), 9);
    EXPECT_EQ(place->GetItem().code, 0);  // the bubble still fades in
    place->Update(1.0f);
    EXPECT_EQ(place->GetItem().code, 1100);
    TItemInfo wrong{0, false, 1200}, dish{0, false, 1100}, none;
    EXPECT_FALSE(place->Interact(&wrong, &none, false));
    EXPECT_TRUE(place->Interact(&none, &dish, false));
    EXPECT_EQ(customer->GetState(), 12);
    place->Update(3.5f);
    EXPECT_EQ(customer->GetState(), 21);
    customer->LoseMood(10);
    EXPECT_EQ(customer->GetState(), 23);
    EXPECT_EQ(place->GetItem().code, 2);
    EXPECT_TRUE(customer->SetItem(TItemInfo()));
    EXPECT_EQ(place->GetItem().code, 0);
    TBWScoreSys::Destroy();
}

TEST_F(CustomerTest, AKindEightBetweenTwoKindSevensSetsAllThreeFlirting)
{
    UseXml("config/c_customers.xml",
           CustomersXml(R"(<customer08 flirt_reaction="2" flirt_time="1" sit_wait_time="110"/>
               <customer09 flirt_reaction="3" flirt_time="2" sit_wait_time="110"/>)"));
    TBWCustomer* row[3];
    int kinds[] = {7, 8, 7};
    for (int i = 0; i < 3; ++i) {
        row[i] = new TBWCustomer();
        row[i]->SetKind(kinds[i]);
        row[i]->Init();
        row[i]->SetState(9);
        row[i]->LoseMood(5);
    }
    row[1]->mLeftNeighbour = row[0];
    row[1]->mRightNeighbour = row[2];
    row[0]->mRightNeighbour = row[2]->mLeftNeighbour = row[1];
    row[1]->Update(1.0f);
    for (TBWCustomer* customer : row)
        EXPECT_EQ(customer->GetState(), 18);
    row[1]->Update(1.5f);
    EXPECT_EQ(row[1]->GetState(), 7);
    EXPECT_EQ(row[1]->GetMood(), 8);
    EXPECT_EQ(row[1]->GetUnderlyingState(), 9);
    for (TBWCustomer* customer : row)
        delete customer;
}

TEST_F(CustomerTest, ABubbleHiddenWhileFadingInFadesOutFromWhereItWas)
{
    TBWCloud cloud;
    cloud.ShowItem(TItemInfo{0, false, 3}, 0);
    cloud.Appear();
    cloud.Update(0.1f);
    EXPECT_EQ(cloud.GetItem().code, 0);
    cloud.Hide();
    cloud.Update(0.05f);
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
    auto* queue = dynamic_cast<TBWCustomerQueue*>(level.GetObjects().back());
    ASSERT_NE(queue, nullptr);
    ASSERT_FALSE(queue->GetSchedule().empty());
    queue->ForceArrivals(1);
    EXPECT_FALSE(queue->IsEmpty());
    // The developer keys reach seated customers too.
    TBWCustomerPlace* place = level.GetPlaces()[0];
    place->Seat(new TBWCustomer());
    place->GetCustomer()->SetState(9);
    level.ChangeAllMoods(-4);
    EXPECT_EQ(place->GetCustomer()->GetMood(), 6);
}

}  // namespace
