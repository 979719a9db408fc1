// Customers' whole course through the real level with the sample data: a scripted player drags
// the groups from the queue onto the places with the mouse, the test sets the dishes before them,
// and the heroine walks over to collect the money and clear the table.
#include <functional>

#include "game/app/userdata.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomergroup.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwcustomerqueue.h"
#include "game/sim/bwitem.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwplate.h"
#include "game/sim/bwscoresys.h"
#include "game/sim/bwzib.h"
#include "tests/game/sim/simtest.h"

namespace {

// The first place is red and the first customer wears red; the dish is left part 1 with right
// part 1; the group of two orders donuts.
const char* const kLevel = R"(<level1 level_time="300" goal="900" expert="1250">
  <places><place1 x="8" y="20" type="2"/><place2 x="14" y="20" type="1"/><place3 x="20" y="20" type="1"/>
    <place4 x="26" y="20" type="1"/></places>
  <line1>
    <customer1 type="1" color="0" count="1" time="5" order_2="3" order_3="5"/>
    <customer2 type="2" color="-1" count="2" time="2" order_1="10"/>
    <customer3 type="2" color="-1" order_1="10"/>
  </line1></level1>)";

constexpr float kFrame = 1.0f / 30;

class CourseTest : public simtest::SimTest {
protected:
    CourseTest()
    {
        TBWScoreSys::Create()->Load();
        UseLevelElement(kLevel);
        level = std::make_unique<TBWLevel>();
        queue = dynamic_cast<TBWCustomerQueue*>(level->GetObjects().back());
        for (TBWGameObject* object : level->GetObjects())
            zib = zib ? zib : dynamic_cast<TBWZib*>(object);
    }
    ~CourseTest() override
    {
        level.reset();
        TBWScoreSys::Destroy();
    }

    int Score() { return static_cast<int>(Data().GetLevelScore()); }
    int Price(int index) { return TBWScoreSys::Get()->GetPrice(index); }
    TBWCustomerPlace* Place(int i) { return level->GetPlaces()[i]; }
    TBWCustomer* Seated(int i) { return Place(i)->GetCustomer(); }

    // Frames until the condition holds; false after the given seconds.
    bool RunUntil(const std::function<bool()>& done, float seconds)
    {
        for (float t = 0; t < seconds; t += kFrame) {
            if (done())
                return true;
            level->Update(kFrame);
        }
        return done();
    }
    void Run(float seconds) { RunUntil([] { return false; }, seconds); }

    // Picks up the group in the first slot by its first member and lets go over the place.
    void Drag(TBWCustomerPlace* place)
    {
        TBWCustomer* member = queue->GetSlots()[0]->GetMembers()[0];
        TVec2 at = member->GetPosition();
        level->OnMouseMove(TPoint(static_cast<int>(at.x), static_cast<int>(at.y) - 40));
        ASSERT_EQ(level->GetHovered(), queue);
        level->OnMouseDown();
        ASSERT_TRUE(queue->IsGroupDragged());
        level->OnMouseMove(SeatPoint(place));
        level->OnMouseUp();
    }
    static TPoint SeatPoint(TBWCustomerPlace* place)
    {
        for (int y = 0; y < 600; y += 5)
            for (int x = 0; x < 800; x += 5)
                if (place->HitTestSitting(TPoint(x, y)))
                    return TPoint(x, y);
        ADD_FAILURE() << "no seat to point at";
        return TPoint(0, 0);
    }
    // A click on the place: the heroine walks over and works it.
    void Click(TBWCustomerPlace* place)
    {
        for (int y = 0; y < 600 && level->GetHovered() != place; y += 5)
            for (int x = 0; x < 800 && level->GetHovered() != place; x += 5)
                level->OnMouseMove(TPoint(x, y));
        ASSERT_EQ(level->GetHovered(), place);
        level->OnMouseDown();
        level->OnMouseUp();
    }

    std::unique_ptr<TBWLevel> level;
    TBWCustomerQueue* queue = nullptr;
    TBWZib* zib = nullptr;
};

TEST_F(CourseTest, GroupsAreSeatedOrderEatPayAndLeaveWithTheScoreAndMoodAtEachStep)
{
    ASSERT_NE(queue, nullptr);
    ASSERT_NE(zib, nullptr);
    EXPECT_EQ(Score(), 0);

    // The first group comes a second after the start, whatever its time says.
    Run(0.9f);
    EXPECT_TRUE(queue->IsEmpty());
    ASSERT_TRUE(RunUntil([&] { return !queue->IsEmpty(); }, 0.3f));
    ASSERT_TRUE(RunUntil([&] { return queue->GetSlots()[0]->GetMembers()[0]->GetState() == 2; }, 1.0f));

    // Seated on the red chair: the colour bonus; the customer reads the menu at full mood.
    Drag(Place(0));
    TBWCustomer* diner = Seated(0);
    ASSERT_NE(diner, nullptr);
    EXPECT_EQ(Score(), Price(TBWScoreSys::kColor));
    EXPECT_EQ(diner->GetMood(), 10);
    ASSERT_TRUE(RunUntil([&] { return diner->GetState() == 8; }, 3.0f));

    // The order: left part 1 and right part 1 on a plate.
    ASSERT_TRUE(RunUntil([&] { return Place(0)->GetItem().code == 11100; }, 5.0f));
    EXPECT_EQ(diner->GetState(), 9);
    EXPECT_EQ(diner->GetPrice(), Price(TBWScoreSys::kDish));
    // The level handed her the places: the order is marked while she holds the dish.
    zib->GetHand(1).SetItem(TItemInfo{0, false, 11100});
    level->Update(kFrame);
    EXPECT_TRUE(diner->IsCloudBlinking());
    zib->GetHand(1).SetItem(TItemInfo());
    level->Update(kFrame);
    EXPECT_FALSE(diner->IsCloudBlinking());

    // The pair comes two seconds after the first group and sits on places 3 and 4.
    ASSERT_TRUE(RunUntil([&] { return !queue->IsEmpty(); }, 3.0f));
    ASSERT_EQ(queue->GetSlots()[0]->GetMembers().size(), 2u);
    ASSERT_TRUE(RunUntil([&] { return queue->GetSlots()[0]->GetMembers()[1]->GetState() == 2; }, 1.0f));
    Drag(Place(2));
    ASSERT_NE(Seated(2), nullptr);
    ASSERT_NE(Seated(3), nullptr);
    level->Update(kFrame);
    EXPECT_TRUE(queue->IsEmpty());
    const int seated = Score();
    EXPECT_EQ(seated, Price(TBWScoreSys::kColor)) << "grey chairs pay no colour bonus";

    // Waiting costs a mood point every eleventh of the seated patience.
    ASSERT_TRUE(RunUntil([&] { return diner->GetMood() == 9; }, 10.0f));

    // The dish set before the first diner: delivery money, eaten step by step off the plate.
    TItemInfo dish{0, false, 11100}, none;
    ASSERT_TRUE(Place(0)->Interact(&dish, &none, false));
    EXPECT_EQ(dish.code, 0);
    EXPECT_EQ(diner->GetState(), 12);
    EXPECT_EQ(Score(), seated + Price(TBWScoreSys::kDeliver));
    EXPECT_EQ(diner->GetPlate()->GetItem().code, 11100);
    EXPECT_TRUE(diner->GetPlate()->IsEating());
    EXPECT_EQ(diner->GetMood(), 9) << "served too late for the fast-service point";

    // The meal ends in a payment request over a dirty plate.
    ASSERT_TRUE(RunUntil([&] { return Place(0)->GetItem().code == 1; }, 8.0f));
    EXPECT_EQ(diner->GetPlate()->GetItem().code, 2);

    // The heroine collects the price and the tips by the mood (a fast payment raises it first),
    // and takes the dirty plate off the table on the same visit.
    int before = Score();
    Click(Place(0));
    ASSERT_TRUE(RunUntil([&] { return diner->GetState() == 22; }, 10.0f));
    int mood = diner->GetMood();
    EXPECT_GE(mood, 9);
    int tips = mood == 10 ? Price(TBWScoreSys::kMaxMood) : TBWScoreSys::Get()->ComputeTips(mood);
    EXPECT_EQ(Score(), before + Price(TBWScoreSys::kDish) + tips + Price(TBWScoreSys::kClear));
    EXPECT_EQ(diner->GetPlate()->GetItem().code, 0);
    EXPECT_EQ(zib->CountHeldItems(), 1);
    EXPECT_EQ(zib->GetHandItem(0).code, 2);
    // Faded out, the customer leaves the place.
    ASSERT_TRUE(RunUntil([&] { return Seated(0) == nullptr; }, 3.0f));

    // The pair eats the donuts the test brings and pays in a row: the second payment is a chain.
    for (int i = 2; i < 4; ++i) {
        TBWCustomer* guest = Seated(i);
        ASSERT_TRUE(RunUntil([&] { return Place(i)->GetItem().code == 3; }, 5.0f));
        TItemInfo donut{0, false, 3};
        ASSERT_TRUE(Place(i)->Interact(&none, &donut, false));
        EXPECT_EQ(guest->GetState(), 15);
    }
    ASSERT_TRUE(RunUntil([&] { return Place(2)->GetItem().code == 1 && Place(3)->GetItem().code == 1; }, 8.0f));
    EXPECT_EQ(Seated(2)->GetPlate()->GetItem().code, 0) << "a donut leaves no plate";
    int moods[2] = {Seated(2)->GetMood(), Seated(3)->GetMood()};
    before = Score();
    Click(Place(2));
    Click(Place(3));
    ASSERT_TRUE(RunUntil([&] { return Seated(2) == nullptr && Seated(3) == nullptr; }, 20.0f));
    const int donut = Price(TBWScoreSys::kDonut);
    int paid = donut + 2 * donut;
    for (int m : moods) {
        int raised = std::min(m + 1, 10);  // both pay inside their fast-payment window
        paid += raised == 10 ? Price(TBWScoreSys::kMaxMood) : TBWScoreSys::Get()->ComputeTips(raised);
    }
    EXPECT_EQ(Score(), before + paid);
    EXPECT_EQ(Data().GetWorkingRecord().mCustomersServed, 3);
    EXPECT_EQ(zib->GetHandItem(0).code, 2) << "the dirty plate stays in her hand";
}

}  // namespace
