// Restaurant 1's first level played with its general tutorial through injected mouse input, frame
// by frame as the step machine expects: the real game loop, level, tutorial panel and assets.
#include <algorithm>
#include <functional>
#include <string>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/sprite.h"
#include "engine/os/messages.h"
#include "engine/platform/enginepeers.h"
#include "engine/ui/text.h"
#include "game/screens/bwpanelstart.h"
#include "game/screens/bwpaneltutorial.h"
#include "game/screens/tutorial.h"
#include "game/screens/tutorialflames.h"
#include "game/sim/bwcook.h"
#include "game/sim/bwcloud.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwflytext.h"
#include "game/sim/bwfxhippieheart.h"
#include "game/sim/bwfxnote.h"
#include "game/sim/bwitemplace.h"
#include "game/sim/bwitemst.h"
#include "game/sim/bwmainst.h"
#include "game/sim/bwtrashst.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwzib.h"
#include "game/sim/walkgrid.h"
#include "game/sim/gametext.h"
#include "game/sim/itemcodes.h"
#include "tests/game/screens/panelrun.h"

namespace {

using panelrun::PanelRunTest;

// The engine's own peers, with the mouse where the test puts it: a move reads the cursor there.
struct Cursor : TEnginePeers {
    void GetMousePosition(int& px, int& py) override
    {
        px = x;
        py = y;
    }
    int x = 0;
    int y = 0;
};

class TutorialRunTest : public PanelRunTest {
protected:
    void Mouse(uint32_t message, const TPoint& point, uint64_t keys)
    {
        cursor->x = point.x;
        cursor->y = point.y;
        run.source->Inject(os::TMessage{0, message, keys, os::PackPoint(point.x, point.y)});
    }
    void Click(TPlatform& platform, const TPoint& point)
    {
        Mouse(os::kMsgMouseMove, point, 0);
        Frames(platform, 1);
        Mouse(os::kMsgLeftButtonDown, point, os::kMouseKeyLeft);
        Mouse(os::kMsgLeftButtonUp, point, 0);
        Frames(platform, 1);
    }
    // A screen point the test accepts, searched on a coarse grid; (-1, -1) when none.
    static TPoint PointWhere(const std::function<bool(const TPoint&)>& test)
    {
        for (int y = 2; y < 600; y += 4)
            for (int x = 2; x < 800; x += 4)
                if (test(TPoint(x, y)))
                    return TPoint(x, y);
        return TPoint(-1, -1);
    }
    // A point where the level's hover picks the object: no object before it in the level's
    // order answers there.
    Cursor* cursor = nullptr;

    // The place opens only once the group hangs on the mouse, so the seat is looked for then.
    void Drag(TPlatform& platform, const TPoint& from, TBWCustomerPlace* place)
    {
        Mouse(os::kMsgMouseMove, from, 0);
        Frames(platform, 1);
        Mouse(os::kMsgLeftButtonDown, from, os::kMouseKeyLeft);
        Frames(platform, 1);
        TPoint to = PointWhere([place](const TPoint& p) { return place->HitTestSitting(p); });
        Mouse(os::kMsgMouseMove, to, os::kMouseKeyLeft);
        Frames(platform, 1);
        Mouse(os::kMsgLeftButtonUp, to, 0);
        Frames(platform, 1);
    }

    // Whether an object is drawn at the point, locked by the tutorial or not.
    static bool Covers(TBWGameObject* object, const TPoint& p)
    {
        if (!object)
            return false;
        const bool disabled = object->IsDisabled();
        object->SetDisabled(false);
        const bool hit = object->HitTest(p, TDrawParams());
        object->SetDisabled(disabled);
        return hit;
    }
    // Whether the arrow's tip lies on one of the objects: on a point of it within a few pixels,
    // as the eye takes an arrow that stops at an object's edge.
    static bool TipOn(const TVec2& tip, const std::vector<TBWGameObject*>& objects)
    {
        const int reach = 12;
        for (int dy = -reach; dy <= reach; dy += 2)
            for (int dx = -reach; dx <= reach; dx += 2)
                for (TBWGameObject* object : objects)
                    if (Covers(object, TPoint(static_cast<int>(tip.x) + dx, static_cast<int>(tip.y) + dy)))
                        return true;
        return false;
    }
    // Where the first of the objects is drawn, for a failure's message.
    static std::string Where(const std::vector<TBWGameObject*>& objects)
    {
        int left = 800, top = 600, right = -1, bottom = -1;
        for (int y = 0; y < 600; y += 2)
            for (int x = 0; x < 800; x += 2)
                if (Covers(objects.front(), TPoint(x, y))) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        return "; it is drawn within " + std::to_string(left) + ", " + std::to_string(top) + " - " +
               std::to_string(right) + ", " + std::to_string(bottom);
    }

    static bool Meet(const TRect& a, const TRect& b)
    {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }
    static std::string Text(const TRect& r)
    {
        return std::to_string(r.left) + ", " + std::to_string(r.top) + " - " + std::to_string(r.right) + ", " +
               std::to_string(r.bottom);
    }
    // Where an arrow is drawn: its picture, 64 pixels across, reaches 75 pixels back from its tip
    // and 5 beyond it.
    static TRect ArrowBox(const TTutorialArrow& arrow)
    {
        const int x = static_cast<int>(arrow.end.x), y = static_cast<int>(arrow.end.y);
        switch (arrow.direction) {
        case TTutorialArrow::kDown: return TRect(x - 32, y - 75, x + 32, y + 5);
        case TTutorialArrow::kUp: return TRect(x - 32, y - 5, x + 32, y + 75);
        case TTutorialArrow::kLeft: return TRect(x - 5, y - 32, x + 75, y + 32);
        default: return TRect(x - 75, y - 32, x + 5, y + 32);
        }
    }
    // Whether the object is drawn anywhere inside the box.
    static bool Overlaps(TBWGameObject* object, const TRect& box)
    {
        for (int y = box.top; y < box.bottom; y += 2)
            for (int x = box.left; x < box.right; x += 2)
                if (Covers(object, TPoint(x, y)))
                    return true;
        return false;
    }
    // Guests in every place of the line at the door, standing there.
    static void FillQueue(TPlatform& platform, TBWLevel& level)
    {
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) != nullptr; }));
        Frames(platform, 40);
        Press(platform, "start");
        level.SetQueueDisabled(false);
        level.ForceArrivals(4);
        Frames(platform, 50 * 20);
    }
    // Where the heroine's body is drawn at every step of every way she walks from one object's
    // stand to another's, on her walk grid at her speed.
    static std::vector<TRect> HeroineWalks(TBWLevel& level)
    {
        TBWZib* heroine = nullptr;
        std::vector<TPoint> stands;
        for (TBWGameObject* object : level.GetObjects()) {
            if (object->GetType() == kHeroine)
                heroine = static_cast<TBWZib*>(object);
            else if (object->GetControlPoint().x >= 0)
                stands.push_back(object->GetControlPoint());
        }
        if (!heroine)
            return {};
        const TRect body = heroine->GetBody()->GetBounds(TDrawParams(), -1);
        const TVec2 at = heroine->GetPosition();
        TWalkGrid grid;
        grid.Build(TUserData::Get()->mPathElement);
        std::vector<TRect> drawn;
        for (const TPoint& from : stands) {
            for (const TPoint& to : stands) {
                TVec2 position = GridToPixel(from);
                int pose = TBWZib::kStand;
                if (!grid.FindPath(position, to))
                    continue;
                for (int step = 0; step < 2000 && !grid.GetWaypoints().empty(); ++step) {
                    const TWalkGrid::TStep next = grid.Walk(0.02f, heroine->GetSpeed(), position, pose);
                    pose = next.pose == TWalkGrid::TStep::kNoPose ? pose : next.pose;
                    position = next.moved ? next.position : position;
                    const int dx = static_cast<int>(position.x - at.x), dy = static_cast<int>(position.y - at.y);
                    drawn.emplace_back(body.left + dx, body.top + dy, body.right + dx, body.bottom + dy);
                }
            }
        }
        return drawn;
    }
    static constexpr int kRoom = 5, kHeroine = 9;

    static TPoint PointOn(TBWLevel& level, TBWGameObject* object)
    {
        return PointWhere([&](const TPoint& p) {
            for (TBWGameObject* other : level.GetObjects())
                if (other->HitTest(p, TDrawParams()))
                    return other == object;
            return false;
        });
    }
};

TEST_F(TutorialRunTest, FirstLevelSeatsTakesTheOrderCooksAndServesFrameByFrame)
{
    auto peers = std::make_unique<Cursor>();
    cursor = peers.get();
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        Frames(platform, 1);
        auto* loop = dynamic_cast<TBWGameLoop*>(TopChild(platform, "bwgameloop"));
        auto* panel = dynamic_cast<TBWPanelTutorial*>(TopChild(platform, "bwpaneltutorial"));
        ASSERT_TRUE(loop && panel && loop->GetLevel());
        TBWLevel& level = *loop->GetLevel();
        ASSERT_NE(panel->GetTutorial(), nullptr);
        TTutorial& tutorial = *panel->GetTutorial();
        EXPECT_EQ(TUserData::Get()->mTutorial, 0);
        // Begin locked everything but the queue; the panel waits off screen.
        TBWCustomerPlace* first = level.GetPlaces().at(0);
        EXPECT_TRUE(first->IsDisabled());
        EXPECT_TRUE(level.GetCookCounter(0)->IsDisabled());
        EXPECT_FALSE(panel->IsShown());
        EXPECT_EQ(panel->GetRect().left, -1000);

        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) != nullptr; }));
        Frames(platform, 40);
        Press(platform, "start");
        // The first guest arrives: the queue locks and the first frame shows with its arrow.
        ASSERT_TRUE(FramesUntil(platform, [&] { return panel->IsShown(); }, 1500));
        EXPECT_EQ(tutorial.GetFrame(), 1);
        EXPECT_EQ(panel->GetRect().left, 0);
        auto* text = dynamic_cast<TText*>(TopChild(platform, "tutorialtext"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetLabel(), GameText("tutorial_general_1"));
        EXPECT_TRUE(panel->GetArrow(0)->IsVisible());
        EXPECT_FALSE(panel->GetArrow(1)->IsVisible());
        EXPECT_EQ(TopChild(platform, "hint")->GetRect().left, panel->GetHintPosition().x);

        TBWGameObject* queue = nullptr;
        for (TBWGameObject* object : level.GetObjects())
            if (object->GetType() == 1)
                queue = object;
        ASSERT_NE(queue, nullptr);
        // The guest walks up to the line before anyone can pick her up.
        TPoint group(-1, -1);
        ASSERT_TRUE(FramesUntil(platform, [&] { return (group = PointOn(level, queue)).x >= 0; }, 300));
        // Dropped on the floor: back to the line, back to frame 1, the first place locked again.
        Mouse(os::kMsgMouseMove, group, 0);
        Frames(platform, 1);
        Mouse(os::kMsgLeftButtonDown, group, os::kMouseKeyLeft);
        Frames(platform, 1);
        ASSERT_EQ(tutorial.GetFrame(), 2);
        Mouse(os::kMsgMouseMove, TPoint(700, 60), os::kMouseKeyLeft);
        Frames(platform, 1);
        Mouse(os::kMsgLeftButtonUp, TPoint(700, 60), 0);
        Frames(platform, 2);
        EXPECT_EQ(tutorial.GetFrame(), 1);
        EXPECT_TRUE(first->IsDisabled());
        ASSERT_TRUE(FramesUntil(platform, [&] { return (group = PointOn(level, queue)).x >= 0; }, 200));

        // Dragged again: the first place opens while the group hangs on the mouse.
        Mouse(os::kMsgMouseMove, group, 0);
        Frames(platform, 1);
        Mouse(os::kMsgLeftButtonDown, group, os::kMouseKeyLeft);
        Frames(platform, 1);
        EXPECT_EQ(tutorial.GetFrame(), 2);
        EXPECT_FALSE(first->IsDisabled());
        TPoint seat = PointWhere([first](const TPoint& p) { return first->HitTestSitting(p); });
        ASSERT_GE(seat.x, 0);
        Mouse(os::kMsgMouseMove, seat, os::kMouseKeyLeft);
        Frames(platform, 1);
        Mouse(os::kMsgLeftButtonUp, seat, 0);
        ASSERT_TRUE(FramesUntil(platform, [&] { return tutorial.GetFrame() == 3; }, 10));
        EXPECT_TRUE(first->IsDisabled());

        // The order of the cook's first product: the counter opens; a click sends her there.
        ASSERT_TRUE(FramesUntil(platform, [&] { return tutorial.GetFrame() == 4; }, 2000));
        TBWItemSt* counter = level.GetCookCounter(0);
        EXPECT_FALSE(counter->IsDisabled());
        Click(platform, PointOn(level, counter));
        ASSERT_TRUE(FramesUntil(platform, [&] { return tutorial.GetFrame() == 5; }, 500));
        EXPECT_TRUE(counter->IsDisabled());

        // The dish lands on the item place; she picks it up and serves it.
        ASSERT_TRUE(FramesUntil(platform, [&] { return tutorial.GetFrame() == 6; }, 1500));
        TBWItemPlace* place = level.GetItemPlace(0);
        Click(platform, PointOn(level, place));
        ASSERT_TRUE(FramesUntil(platform, [&] { return tutorial.GetFrame() == 7; }, 500));
        EXPECT_EQ(level.GetHeldItemCount(), 1);
        EXPECT_FALSE(first->IsDisabled());
        Click(platform, PointOn(level, first));
        ASSERT_TRUE(FramesUntil(platform, [&] { return tutorial.GetFrame() == 8; }, 500));
        EXPECT_EQ(level.GetHeldItemCount(), 0);
        EXPECT_EQ(text->GetLabel(), GameText("tutorial_general_8"));

        // Skipping ends the run: everything is usable again and the state says skipped.
        Press(platform, "skiptutorial");
        EXPECT_FALSE(panel->IsShown());
        EXPECT_EQ(panel->GetTutorial(), nullptr);
        EXPECT_EQ(TUserData::Get()->mTutorial, 1);
        EXPECT_FALSE(level.GetCookCounter(0)->IsDisabled());
        EXPECT_FALSE(panel->GetArrow(0)->IsVisible());
        ShutDown();
    }, "--multiple", std::move(peers));
}

// The whole first-level tutorial, every frame from the first guest to the bin, played by clicks on
// what each frame points at: the level's data holds every guest, order and station the frames wait
// for, and each frame has its text and the arrows its data gives it.
TEST_F(TutorialRunTest, FirstLevelTutorialRunsThroughEveryFrameToItsEnd)
{
    auto peers = std::make_unique<Cursor>();
    cursor = peers.get();
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        Frames(platform, 1);
        auto* loop = dynamic_cast<TBWGameLoop*>(TopChild(platform, "bwgameloop"));
        auto* panel = dynamic_cast<TBWPanelTutorial*>(TopChild(platform, "bwpaneltutorial"));
        ASSERT_TRUE(loop && panel && loop->GetLevel() && panel->GetTutorial());
        TBWLevel& level = *loop->GetLevel();
        TTutorial& tutorial = *panel->GetTutorial();
        auto* text = dynamic_cast<TText*>(TopChild(platform, "tutorialtext"));
        ASSERT_NE(text, nullptr);
        TBWGameObject* queue = nullptr;
        for (TBWGameObject* object : level.GetObjects())
            if (object->GetType() == 1)
                queue = object;
        TBWCustomerPlace* first = level.GetPlaces().at(0);
        TBWCustomerPlace* second = level.GetPlaces().at(1);
        TBWItemSt* rightRaw = level.GetRawSt1(false);
        TBWItemSt* leftRaw = level.GetRawSt1(true);
        TBWMainSt* rightPan = level.GetMainSt(false, 0);
        TBWMainSt* leftPan = level.GetMainSt(true, 0);
        ASSERT_TRUE(queue && rightRaw && leftRaw && rightPan && leftPan && level.GetTrash());

        auto guest = [](TBWCustomerPlace* place) {
            TBWCustomer* customer = place->GetCustomer();
            return std::vector<TBWGameObject*>{customer, customer ? customer->GetCloud() : nullptr};
        };
        // What each frame's arrows point at, in the arrows' order.
        auto Targets = [&](int frame) -> std::vector<std::vector<TBWGameObject*>> {
            switch (frame) {
            case 1: case 13: return {{queue}};
            case 2: case 7: case 9: case 10: case 11: return {{first}};
            case 3: return {guest(first)};
            case 4: return {{level.GetCookCounter(0)}};
            case 5: return {{level.GetItemPlace(0), level.GetCook()}};
            case 6: return {{level.GetItemPlace(0)}};
            case 12: case 29: return {{level.GetTrash()}};
            case 14: case 25: case 27: case 28: return {{first}, {second}};
            case 15: return {guest(first), guest(second)};
            case 16: return {{rightRaw}};
            case 17: case 21: return {{rightPan}};
            case 18: return {{leftRaw}};
            case 19: case 22: case 23: return {{leftPan}};
            case 20: return {{leftPan}, {rightPan}};
            default: return {};
            }
        };

        auto checkArrows = [&](int frame) {
            TTutorialArrows arrows;
            tutorial.GetArrows(arrows);
            const std::vector<std::vector<TBWGameObject*>> wanted = Targets(frame);
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(arrows.arrow[i].present, i < static_cast<int>(wanted.size())) << "frame " << frame;
                if (!arrows.arrow[i].present || i >= static_cast<int>(wanted.size()))
                    continue;
                EXPECT_TRUE(TipOn(arrows.arrow[i].end, wanted[i]))
                    << "frame " << frame << " arrow " << i + 1 << " at " << arrows.arrow[i].end.x << ", "
                    << arrows.arrow[i].end.y << Where(wanted[i]);
            }
        };

        // Each frame shown has its own text; every frame but the few that only say what happens
        // points at something.
        int shown = 0;
        auto reach = [&](int frame, int most) {
            bool reached = FramesUntil(platform, [&] { return tutorial.GetFrame() >= frame; }, most);
            EXPECT_TRUE(reached) << "frame " << frame << " never came; stuck at " << tutorial.GetFrame();
            if (reached && frame <= 29) {
                EXPECT_EQ(tutorial.GetFrame(), frame);
                EXPECT_EQ(text->GetLabel(), GameText(TString::Format("tutorial_general_%d", frame).CStr()));
                EXPECT_LE(text->GetTextExtent().bottom, text->GetHeight()) << "frame " << frame << "'s text is cut";
                bool pointless = frame == 8 || frame == 24 || frame == 26;
                EXPECT_EQ(panel->GetArrow(0)->IsVisible(), !pointless) << "frame " << frame;
                // Each arrow points at what its text names.
                if (frame != 1 && frame != 13)  // the queue's arrow: once the guests stand in line
                    checkArrows(frame);
                shown = frame;
            }
            return reached;
        };
        auto use = [&](TBWGameObject* object, int next, int most = 1500) {
            Click(platform, PointOn(level, object));
            return reach(next, most);
        };
        auto drag = [&](int next) {
            TPoint group(-1, -1);
            if (!FramesUntil(platform, [&] { return (group = PointOn(level, queue)).x >= 0; }, 600))
                return false;
            checkArrows(tutorial.GetFrame());
            Drag(platform, group, first);
            return reach(next, 200);
        };

        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) != nullptr; }));
        Frames(platform, 40);
        Press(platform, "start");
        ASSERT_TRUE(reach(1, 1500));
        // The first guest and the cook's dish, the money, the plate and the bin.
        ASSERT_TRUE(drag(3));
        ASSERT_TRUE(reach(4, 2000));
        ASSERT_TRUE(use(level.GetCookCounter(0), 5));
        ASSERT_TRUE(reach(6, 2000));
        ASSERT_TRUE(use(level.GetItemPlace(0), 7));
        ASSERT_TRUE(use(first, 8));
        ASSERT_TRUE(reach(9, 3000));
        ASSERT_TRUE(use(first, 10));
        ASSERT_TRUE(reach(11, 3000));
        ASSERT_TRUE(use(first, 12));
        ASSERT_TRUE(use(level.GetTrash(), 13));
        // The pair: one dish from each pan, the right one held smoking until it is taken.
        ASSERT_TRUE(drag(15));
        EXPECT_NE(first->GetCustomer(), nullptr);
        EXPECT_NE(second->GetCustomer(), nullptr);
        ASSERT_TRUE(reach(16, 2000));
        ASSERT_TRUE(use(rightRaw, 17));
        ASSERT_TRUE(use(rightPan, 18));
        ASSERT_TRUE(use(leftRaw, 19));
        ASSERT_TRUE(use(leftPan, 20));
        ASSERT_TRUE(reach(21, 3000));
        Frames(platform, 60 * 20);  // held burning however long the player takes
        EXPECT_EQ(tutorial.GetFrame(), 21);
        ASSERT_TRUE(use(rightPan, 22));
        ASSERT_TRUE(reach(23, 3000));
        ASSERT_TRUE(use(leftPan, 24));
        EXPECT_EQ(level.GetHeldItemCount(), 2);
        ASSERT_TRUE(reach(25, 600));
        // One dish at a time: the guest who eats is locked while the other still waits.
        Click(platform, PointOn(level, first));
        ASSERT_TRUE(FramesUntil(platform, [&] { return level.GetHeldItemCount() == 1; }, 1500));
        EXPECT_TRUE(first->IsDisabled());
        Click(platform, PointOn(level, second));
        ASSERT_TRUE(reach(26, 1500));
        ASSERT_TRUE(reach(27, 3000));
        // The two finish eating at their own pace: each table is clicked when it asks for it.
        // The heroine takes a plate with the money when a hand is free, so frame 28 can pass at once.
        for (int look = 0; look < 60 && tutorial.GetFrame() < 29; ++look) {
            for (TBWCustomerPlace* place : {first, second})
                if (!place->IsDisabled() && tutorial.GetFrame() < 29)
                    Click(platform, PointOn(level, place));
            Frames(platform, 60);
        }
        ASSERT_TRUE(reach(29, 1));
        ASSERT_TRUE(use(level.GetTrash(), 30, 1500));
        EXPECT_EQ(shown, 29);
        Frames(platform, 2);

        // The end: the panel closes by itself and the kitchen is the player's.
        EXPECT_FALSE(panel->IsShown());
        EXPECT_FALSE(panel->GetArrow(0)->IsVisible());
        for (TBWGameObject* object : {static_cast<TBWGameObject*>(rightRaw), static_cast<TBWGameObject*>(leftPan),
                 queue, static_cast<TBWGameObject*>(level.GetTrash())})
            EXPECT_FALSE(object->IsDisabled());
        EXPECT_EQ(TUserData::Get()->mTutorial, 0);
        ShutDown();
    }, "--multiple", std::move(peers));
}

// The first level played to its end: its tutorial followed frame by frame, the two dirty plates of
// its last frames kept in hand and no click after it. Once the time is up and the guests have gone
// the level ends by itself within the end countdown, counted in game time, whether the tutorial
// closed long before the end or in its last seconds; and while its panel holds the level it shows
// its frame's text.
TEST_F(TutorialRunTest, FirstLevelEndsWithADishInEachHandAndNoFurtherClick)
{
    constexpr float kEndCountdown = 10.0f, kFrameSeconds = 0.02f;
    for (bool late : {false, true}) {
        SCOPED_TRACE(late ? "the tutorial ends as the time runs out" : "the tutorial ends early");
        auto peers = std::make_unique<Cursor>();
        cursor = peers.get();
        run.Run([&](TPlatform& platform) {
            SetUpGame(platform, 0);
            Frames(platform, 1);
            auto* loop = dynamic_cast<TBWGameLoop*>(TopChild(platform, "bwgameloop"));
            auto* panel = dynamic_cast<TBWPanelTutorial*>(TopChild(platform, "bwpaneltutorial"));
            auto* text = dynamic_cast<TText*>(TopChild(platform, "tutorialtext"));
            ASSERT_TRUE(loop && panel && text && loop->GetLevel() && panel->GetTutorial());
            TBWLevel& level = *loop->GetLevel();
            TTutorial& tutorial = *panel->GetTutorial();
            TUserData& data = *TUserData::Get();
            TBWGameObject* queue = nullptr;
            TBWZib* heroine = nullptr;
            for (TBWGameObject* object : level.GetObjects()) {
                if (object->GetType() == 1)
                    queue = object;
                if (object->GetType() == kHeroine)
                    heroine = static_cast<TBWZib*>(object);
            }
            TBWCustomerPlace* first = level.GetPlaces().at(0);
            TBWCustomerPlace* second = level.GetPlaces().at(1);
            ASSERT_TRUE(queue && heroine);
            auto reach = [&](int frame, int most) {
                return FramesUntil(platform, [&] { return tutorial.GetFrame() >= frame; }, most);
            };
            auto use = [&](TBWGameObject* object, int next) {
                Click(platform, PointOn(level, object));
                return reach(next, 1500);
            };
            auto seat = [&](int next) {
                TPoint group(-1, -1);
                if (!FramesUntil(platform, [&] { return (group = PointOn(level, queue)).x >= 0; }, 600))
                    return false;
                Drag(platform, group, first);
                return reach(next, 200);
            };

            ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) != nullptr; }));
            Frames(platform, 40);
            Press(platform, "start");
            ASSERT_TRUE(reach(1, 1500));
            ASSERT_TRUE(seat(3));
            ASSERT_TRUE(reach(4, 2000));
            ASSERT_TRUE(use(level.GetCookCounter(0), 5));
            ASSERT_TRUE(reach(6, 2000));
            ASSERT_TRUE(use(level.GetItemPlace(0), 7));
            ASSERT_TRUE(use(first, 8));
            ASSERT_TRUE(reach(9, 3000));
            ASSERT_TRUE(use(first, 10));
            ASSERT_TRUE(reach(11, 3000));
            ASSERT_TRUE(use(first, 12));
            ASSERT_TRUE(use(level.GetTrash(), 13));
            ASSERT_TRUE(seat(15));
            ASSERT_TRUE(reach(16, 2000));
            ASSERT_TRUE(use(level.GetRawSt1(false), 17));
            ASSERT_TRUE(use(level.GetMainSt(false, 0), 18));
            ASSERT_TRUE(use(level.GetRawSt1(true), 19));
            ASSERT_TRUE(use(level.GetMainSt(true, 0), 20));
            ASSERT_TRUE(reach(21, 3000));
            ASSERT_TRUE(use(level.GetMainSt(false, 0), 22));
            ASSERT_TRUE(reach(23, 3000));
            ASSERT_TRUE(use(level.GetMainSt(true, 0), 24));
            ASSERT_TRUE(reach(25, 600));
            Click(platform, PointOn(level, first));
            ASSERT_TRUE(FramesUntil(platform, [&] { return level.GetHeldItemCount() == 1; }, 1500));
            Click(platform, PointOn(level, second));
            ASSERT_TRUE(reach(27, 3000));
            // The two wait to pay as long as the player takes: a slow one takes their money and
            // plates only as the time runs out.
            if (late) {
                ASSERT_TRUE(FramesUntil(platform, [&] { return data.GetLevelTime() < 3.0f; }, 30000));
                ASSERT_EQ(tutorial.GetFrame(), 27);
            }
            for (int look = 0; look < 60 && tutorial.GetFrame() < 29; ++look) {
                for (TBWCustomerPlace* place : {first, second})
                    if (!place->IsDisabled() && tutorial.GetFrame() < 29)
                        Click(platform, PointOn(level, place));
                Frames(platform, 60);
            }
            ASSERT_TRUE(reach(29, 1));
            ASSERT_EQ(heroine->GetHandItem(0).code, itemcode::kDirtyPlate);
            ASSERT_EQ(heroine->GetHandItem(1).code, itemcode::kDirtyPlate);

            // No click from here on: the time runs out, the guests are gone, and the level ends.
            auto ended = [&] { return TopChild(platform, "bwgameloop") == nullptr; };
            // Over but for the heroine's hands: no time left, nobody waiting or seated, and no
            // score text, note or heart still flying.
            auto over = [&] {
                return data.GetLevelTime() <= 0 && level.IsQueueEmpty() && !level.IsAnyPlaceOccupied() &&
                    TBWFlyText::GetLiveCount() == 0 && TBWFXNote::GetLiveCount() == 0 &&
                    TBWFXHippieHeart::GetLiveCount() == 0;
            };
            // A frame of the game, noting a tutorial panel that holds the level, over but for it,
            // with no text to say why.
            bool textless = false;
            auto step = [&] {
                textless = textless || (over() && panel->IsShown() && text->GetLabel().IsEmpty());
                Frame(platform);
            };
            for (int i = 0; i < 30000 && !ended() && !over(); ++i)
                step();
            ASSERT_TRUE(ended() || over()) << "time left " << data.GetLevelTime();
            int frames = 0;
            for (; !ended() && frames * kFrameSeconds < 6 * kEndCountdown; ++frames)
                step();
            EXPECT_FALSE(textless) << "the tutorial panel held the level without a text";
            EXPECT_LE(frames * kFrameSeconds, kEndCountdown + kFrameSeconds)
                << (ended() ? "the level ended " : "the level still runs ") << frames * kFrameSeconds
                << " s of game time after its time was up and its guests had gone; the tutorial panel is "
                << (panel->IsShown() ? "shown" : "closed") << ", the hands hold " << heroine->GetHandItem(0).code
                << " and " << heroine->GetHandItem(1).code;
            ShutDown();
        }, "--multiple", std::move(peers));
    }
}

// The tutorials of the later levels point at the station their text names, in the level as it
// is drawn: the yoghurt machine, the fruit and the blender, the dessert stand, the super flames.
TEST_F(TutorialRunTest, StationTutorialsPointAtTheirStations)
{
    // Object types, and the item stations by what they give (type 18 and the item's code).
    constexpr int kQueue = 1, kSmoothie = 15, kYoghurt = 16, kItemSt = 18, kFlame = 23;
    constexpr int kDessertSt = kItemSt * 1000 + 9, kFruitSt = kItemSt * 1000 + 24;
    struct Case {
        const char* tutorial;
        int level;
        bool leftFlame, rightFlame;
        std::vector<std::vector<int>> types;  // each frame's arrows: the type of object each points at
    } cases[] = {
        {"yoghurt", 4, false, false, {{kQueue}, {}, {kYoghurt}, {}, {kYoghurt}, {}}},
        {"blender", 5, false, false, {{kQueue}, {}, {kFruitSt}, {kSmoothie}, {}, {kSmoothie}, {}}},
        {"dessert", 7, false, false, {{}, {}, {kDessertSt}, {}}},
        {"super_flame_both", 12, true, true, {{}, {}, {kFlame, kFlame}}},
        {"super_flame_left", 12, true, false, {{}, {}, {kFlame}}},
        {"super_flame_right", 12, false, true, {{}, {}, {kFlame}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tutorial);
        run.Run([&](TPlatform& platform) {
            SetUpGame(platform, 0, [&c] {
                TUserData& data = *TUserData::Get();
                data.mLevels[c.level].mUpgrades[TBWLevel::kFlamesLeft] = c.leftFlame;
                data.mLevels[c.level].mUpgrades[TBWLevel::kFlamesRight] = c.rightFlame;
                data.SetCurrLevelNum(c.level);
            });
            Frames(platform, 1);
            auto* loop = dynamic_cast<TBWGameLoop*>(TopChild(platform, "bwgameloop"));
            ASSERT_TRUE(loop && loop->GetLevel());
            TBWLevel& level = *loop->GetLevel();
            TXmlNode* document = TResourceManager::Get()->GetXml("config/levels/tutorial.xml");
            TXmlNode* root = document ? document->FindChild("tutorials") : nullptr;
            ASSERT_TRUE(root && root->FindChild(c.tutorial));
            panelrun::FrameReader reader;
            reader.Bind(root->FindChild(c.tutorial));
            ASSERT_EQ(reader.GetFrameCount(), static_cast<int>(c.types.size()));
            for (int frame = 1; frame <= reader.GetFrameCount(); ++frame) {
                reader.Show(frame);
                TTutorialArrows arrows;
                reader.GetArrows(arrows);
                const std::vector<int>& types = c.types[frame - 1];
                for (size_t i = 0; i < 2; ++i) {
                    ASSERT_EQ(arrows.arrow[i].present, i < types.size()) << "frame " << frame;
                    if (!arrows.arrow[i].present || types[i] == kQueue)  // the door's queue: the general tutorial's
                        continue;
                    std::vector<TBWGameObject*> wanted;
                    for (TBWGameObject* object : level.GetObjects())
                        if (object->GetType() == types[i] ||
                            object->GetType() * 1000 + static_cast<int>(object->GetItem().code) == types[i])
                            wanted.push_back(object);
                    ASSERT_FALSE(wanted.empty()) << "frame " << frame;
                    // Of two flames, the first arrow points at the left one.
                    if (types[i] == kFlame && c.leftFlame && c.rightFlame) {
                        std::sort(wanted.begin(), wanted.end(),
                                  [](TBWGameObject* a, TBWGameObject* b) { return a->GetPosition().x < b->GetPosition().x; });
                        wanted = {wanted.at(i)};
                    }
                    std::string where;
                    for (TBWGameObject* object : wanted)
                        where += Where({object});
                    EXPECT_TRUE(TipOn(arrows.arrow[i].end, wanted)) << "frame " << frame << " arrow " << i + 1 << " at "
                        << arrows.arrow[i].end.x << ", " << arrows.arrow[i].end.y << where;
                }
            }
            ShutDown();
        }, "--multiple");
    }
}

// The tutorial's box, wherever a frame puts it, hides nothing the player must see: no table,
// station, bin or guest waiting at the door, none of the frame's arrows, and not the heroine on
// any way she walks between two of them (the box is drawn over the restaurant); and each frame's
// text fits the box's text window.
TEST_F(TutorialRunTest, TutorialBoxesHideNothingOfTheRestaurant)
{
    struct Case {
        const char* tutorial;
        int level;
    } cases[] = {{"general", 1}, {"yoghurt", 4}, {"blender", 5}, {"dessert", 7}, {"super_flame_left", 12},
                 {"super_flame_right", 12}, {"super_flame_both", 12}, {"super_flame_both", 22}, {"super_flame_both", 32},
                 {"super_flame_both", 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tutorial);
        run.Run([&](TPlatform& platform) {
            SetUpGame(platform, 0, [&c] {
                TUserData& data = *TUserData::Get();
                data.mLevels[c.level].mUpgrades[TBWLevel::kFlamesLeft] = 1;
                data.mLevels[c.level].mUpgrades[TBWLevel::kFlamesRight] = 1;
                data.SetCurrLevelNum(c.level);
            });
            Frames(platform, 1);
            auto* loop = dynamic_cast<TBWGameLoop*>(TopChild(platform, "bwgameloop"));
            TWindow* hint = TopChild(platform, "hint");
            auto* text = dynamic_cast<TText*>(TopChild(platform, "tutorialtext"));
            ASSERT_TRUE(loop && loop->GetLevel() && hint && text);
            TBWLevel& level = *loop->GetLevel();
            FillQueue(platform, level);
            const std::vector<TRect> walks = HeroineWalks(level);
            ASSERT_FALSE(walks.empty());
            TXmlNode* root = TResourceManager::Get()->GetXml("config/levels/tutorial.xml")->FindChild("tutorials");
            panelrun::FrameReader reader;
            reader.Bind(root->FindChild(c.tutorial));
            for (int frame = 1; frame <= reader.GetFrameCount(); ++frame) {
                reader.Show(frame);
                const TRect& size = hint->GetRect();
                const TRect box(reader.GetPanelX(), reader.GetPanelY(), reader.GetPanelX() + size.right - size.left,
                                reader.GetPanelY() + size.bottom - size.top);
                for (TBWGameObject* object : level.GetObjects())
                    EXPECT_FALSE(object->GetType() != kRoom && object->GetType() != kHeroine && Overlaps(object, box))
                        << "frame " << frame << ": the box " << Text(box) << " hides an object of type "
                        << object->GetType() << Where({object});
                TTutorialArrows arrows;
                reader.GetArrows(arrows);
                for (const TTutorialArrow& arrow : arrows.arrow)
                    EXPECT_FALSE(arrow.present && Meet(ArrowBox(arrow), box))
                        << "frame " << frame << ": the box " << Text(box) << " hides the arrow at " << Text(ArrowBox(arrow));
                text->SetLabel(reader.LoadText());
                const TRect ink = text->GetTextExtent(), room = text->GetRect();
                EXPECT_TRUE(ink.left >= 0 && ink.top >= 0 && ink.right <= room.right - room.left &&
                            ink.bottom <= room.bottom - room.top)
                    << "frame " << frame << ": the text needs " << Text(ink) << " in its window of "
                    << room.right - room.left << " x " << room.bottom - room.top;
                auto hidden = std::find_if(walks.begin(), walks.end(), [&](const TRect& at) { return Meet(at, box); });
                EXPECT_TRUE(hidden == walks.end()) << "frame " << frame << ": the box " << Text(box)
                    << " hides the heroine walking at " << (hidden == walks.end() ? "" : Text(*hidden));
            }
            ShutDown();
        }, "--multiple");
    }
}

// A flame bought for a later level replaces that level's tutorial with its own, once per player.
TEST_F(TutorialRunTest, ANewFlameIsExplainedOncePerPlayer)
{
    for (int shownBefore : {0, 1}) {
        SCOPED_TRACE(shownBefore);
        run.Run([&](TPlatform& platform) {
            SetUpGame(platform, 0, [shownBefore] {
                TUserData& data = *TUserData::Get();
                data.mLevels[12].mUpgrades[TBWLevel::kFlamesLeft] = 1;
                data.mFlamesTutorialShown = shownBefore;
                data.SetCurrLevelNum(12);
            });
            Frames(platform, 1);
            auto* panel = dynamic_cast<TBWPanelTutorial*>(TopChild(platform, "bwpaneltutorial"));
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(dynamic_cast<TTutorial_FlameLeft*>(panel->GetTutorial()) != nullptr, shownBefore == 0);
            EXPECT_EQ(TUserData::Get()->mTutorial, shownBefore == 0 ? 0 : -1);
            EXPECT_EQ(TUserData::Get()->mFlamesTutorialShown, 1);
            ShutDown();
        });
    }
}

}  // namespace
