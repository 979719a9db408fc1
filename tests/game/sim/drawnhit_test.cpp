// Where the restaurant's objects are drawn and where they take the mouse, in a level frame of each
// restaurant with every station it can have: a press at the middle of an object's drawn pixels
// reaches it, and the middle of its hit area lies within its drawn pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/animatedsprite.h"
#include "engine/files/xmlnode.h"
#include "engine/graphics/renderer.h"
#include "engine/os/gfx/driver.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/sim/bwchilist.h"
#include "game/sim/bwcoffeest.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomergroup.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwcustomerqueue.h"
#include "game/sim/bwitem.h"
#include "game/sim/bwitemplace.h"
#include "game/sim/bwitemst.h"
#include "game/sim/bwjukebox.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwmainst.h"
#include "game/sim/bwspritest.h"
#include "game/sim/bwsuperflame.h"
#include "game/sim/bwtrashst.h"
#include "tests/game/sim/drawnsprites.h"
#include "tests/game/sim/herotest.h"

namespace {

// The frame size that the drawing box and every scan below use; both painted and DrawnAlone's
// pixels are indexed y * kWidth + x.
constexpr int kWidth = 800, kHeight = 600;
// After drawing, any pixel that still holds exactly this value counts as unpainted, so
// half-transparent edges count as painted.
constexpr uint32_t kKey = 0xff00ff00u;  // the cleared screen: no sample picture is this green

// The pixels that some sprites paint, drawn alone.
struct TDrawn {
    // One flag per pixel of the frame. Each is false until DrawAlone marks a pixel that differs
    // from kKey.
    std::vector<bool> painted = std::vector<bool>(kWidth * kHeight);
    // The box starts inverted, with left and top past the frame and right and bottom at -1, so the
    // first painted pixel sets every edge through min and max. Right stays below zero while
    // nothing is painted, and Empty tests exactly that.
    TRect bounds{kWidth, kHeight, -1, -1};
    // Points off the frame read as unpainted, so Middle and its callers can probe without their
    // own range checks.
    bool Has(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < kWidth && y < kHeight && painted[static_cast<size_t>(y) * kWidth + x];
    }
    bool Empty() const { return bounds.right < 0; }
    // The painted pixel nearest to the middle of the painted pixels.
    TPoint Middle() const
    {
        // The first pass averages every painted pixel in the bounds. n is zero for an empty
        // drawing, so Middle must only be called after Empty is false, as Check does.
        long sx = 0, sy = 0, n = 0;
        for (int y = bounds.top; y <= bounds.bottom; ++y)
            for (int x = bounds.left; x <= bounds.right; ++x)
                if (Has(x, y))
                    sx += x, sy += y, ++n;
        // The average can fall on an unpainted pixel, for example inside a ring or an L shape, so
        // the second pass keeps the painted pixel nearest to it. For example, painted pixels at
        // (0,0) and (4,0) average to (2,0), which is unpainted; (4,0) is only as near as (0,0),
        // not nearer, so the scan keeps (0,0).
        TPoint centre(static_cast<int>(sx / n), static_cast<int>(sy / n));
        TPoint best = centre;
        // -1 means no painted candidate has been seen yet.
        long bestDistance = -1;
        for (int y = bounds.top; y <= bounds.bottom; ++y)
            for (int x = bounds.left; x <= bounds.right; ++x) {
                // A squared distance is enough to compare which pixel is nearer, without a square
                // root.
                long d = long(x - centre.x) * (x - centre.x) + long(y - centre.y) * (y - centre.y);
                if (Has(x, y) && (bestDistance < 0 || d < bestDistance))
                    best = TPoint(x, y), bestDistance = d;
            }
        return best;
    }
};

// Problems are appended to report instead of failing at once, so one run lists every misplaced
// object of every restaurant.
class DrawnHitTest : public herotest::HeroTest {
protected:
    // The restaurant's last story level with every station flag at its greatest, its pictures
    // loaded as the loader loads them.
    void EnterRestaurant(int restaurant)
    {
        // For restaurant r the level number is kLevelsPerRestaurant * r; for example, restaurant 2
        // gets twice kLevelsPerRestaurant.
        Data().SetCurrLevelNum(TUserData::kLevelsPerRestaurant * restaurant);
        TLevelData& record = Data().GetWorkingRecord();
        // These stations take flag 2; those in the next list take 1.
        for (int station : {TBWLevel::kCoffee, TBWLevel::kMainLeft1, TBWLevel::kMainLeft2, TBWLevel::kMainRight1,
                 TBWLevel::kMainRight2, TBWLevel::kChili, TBWLevel::kJukebox})
            record.mUpgrades[station] = 2;
        for (int station : {TBWLevel::kSnackBottom, TBWLevel::kSnackTop1, TBWLevel::kSnackTop2, TBWLevel::kDessert,
                 TBWLevel::kSmoothie1, TBWLevel::kSmoothie2, TBWLevel::kItemPlace, TBWLevel::kFruit1,
                 TBWLevel::kFruit2, TBWLevel::kSauce1, TBWLevel::kSauce2, TBWLevel::kFlamesLeft,
                 TBWLevel::kFlamesRight})
            record.mUpgrades[station] = 1;
        // This relies on the stations between kFruit2 and kSauce1, both ends excluded, being
        // numbered in one unbroken run.
        for (int station = TBWLevel::kFruit2 + 1; station < TBWLevel::kSauce1; ++station)
            record.mUpgrades[station] = 1;  // the cook's counters and the raw dispensers
        TResourceManager* resources = TResourceManager::Get();
        // Every game texture is queued and the loader is stepped until nothing is pending, so each
        // sprite has its picture before the level is built and drawn.
        resources->PreloadGameTextures();
        while (!resources->GetPendingLoads().empty())
            resources->LoadStep();
    }

    // Guests waiting in the queue, the first group dragged onto the first tables as a player
    // drags it, and a dish on each plate place.
    static void FillRestaurant(TBWLevel& level)
    {
        // Three groups are forced to arrive, then 30 updates of 0.1 s give them three seconds of
        // game time to reach the queue before the drag.
        level.ForceArrivals(3);
        for (int i = 0; i < 30; ++i)
            level.Update(0.1f);
        // The queue is taken to be the level's last object, and the static_cast depends on that
        // order; CheckQueue does the same.
        auto* queue = static_cast<TBWCustomerQueue*>(level.GetObjects().back());
        const TVec2 feet = queue->GetSlots().front()->GetMembers().front()->GetPosition();
        // The press goes 45 pixels above the guest's feet position, and the drop 30 above the seat
        // position.
        level.OnMouseMove(TPoint(static_cast<int>(feet.x), static_cast<int>(feet.y) - 45));
        level.OnMouseDown();
        const TVec2 seat = level.GetPlaces().front()->GetCustomerPosition();
        level.OnMouseMove(TPoint(static_cast<int>(seat.x), static_cast<int>(seat.y) - 30));
        level.OnMouseUp();
        for (int i = 0; i < 2; ++i)
            if (TBWItemPlace* plates = level.GetItemPlace(i))
                plates->GetShownItem().SetItem(TItemInfo{0, false, 10});
        // One more second of updates after the drag and the dishes.
        for (int i = 0; i < 10; ++i)
            level.Update(0.1f);
    }

    // What the sprites paint when only they are drawn (each keeps its own visibility).
    static TDrawn DrawAlone(const std::vector<TSprite*>& sprites)
    {
        // DrawnAlone hides every other sprite the holder has, draws over kKey, then restores each
        // hidden sprite's visibility.
        const std::vector<uint32_t> pixels = DrawnAlone(sprites, kKey, TRect(0, 0, kWidth, kHeight));
        TDrawn drawn;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (pixels[static_cast<size_t>(y) * kWidth + x] != kKey) {
                    drawn.painted[static_cast<size_t>(y) * kWidth + x] = true;
                    drawn.bounds = TRect(std::min(drawn.bounds.left, x), std::min(drawn.bounds.top, y),
                        std::max(drawn.bounds.right, x), std::max(drawn.bounds.bottom, y));
                }
        return drawn;
    }

    // The middle of the box around the points that hit.
    static TPoint HitMiddle(const std::function<bool(TPoint)>& hits)
    {
        // As with TDrawn::bounds, the box starts inverted. If no point hits, it stays that way and
        // (-1,-1) is returned, which lies outside any drawn bounds, so Check reports it.
        TRect box(kWidth, kHeight, -1, -1);
        // Only every second pixel in each direction is probed, a quarter of the hit tests, so the
        // box edges can be a pixel short. For example, hits over x 10..20 give a middle x of 15.
        for (int y = 0; y < kHeight; y += 2)
            for (int x = 0; x < kWidth; x += 2)
                if (hits(TPoint(x, y)))
                    box = TRect(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                        std::max(box.bottom, y));
        return box.right < 0 ? TPoint(-1, -1) : TPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    }

    // One object: its pictures, its own hit test, and whether the level's hovered object after a
    // move to a point is the object.
    void Check(const std::string& name, const std::vector<TSprite*>& pictures,
        const std::function<bool(TPoint)>& hits, const std::function<bool()>& reached, TBWLevel& level)
    {
        // An object that draws nothing is reported and skipped, because Middle needs at least one
        // painted pixel.
        const TDrawn drawn = DrawAlone(pictures);
        if (drawn.Empty()) {
            report += name + ": draws nothing\n";
            return;
        }
        const TPoint middle = drawn.Middle();
        // Moving the mouse is what updates the level's hovered object, which reached reads.
        level.OnMouseMove(middle);
        if (!reached())
            report += name + ": a press at its drawn middle (" + std::to_string(middle.x) + ", " +
                std::to_string(middle.y) + ") does not reach it\n";
        // The mouse is moved off the frame before the hit scan, which calls the object's HitTest
        // directly and not through the level.
        level.OnMouseMove(TPoint(-100, -100));
        const TPoint hit = HitMiddle(hits);
        const TRect& b = drawn.bounds;
        // The hit middle only has to fall inside the drawn bounding box, not on a painted pixel.
        if (hit.x < b.left || hit.x > b.right || hit.y < b.top || hit.y > b.bottom)
            report += name + ": the middle of its hit area (" + std::to_string(hit.x) + ", " + std::to_string(hit.y) +
                ") lies outside its drawn pixels (" + std::to_string(b.left) + ".." + std::to_string(b.right) +
                ", " + std::to_string(b.top) + ".." + std::to_string(b.bottom) + ")\n";
    }

    // The pictures of an object that answers the mouse; none for the others.
    static std::vector<TSprite*> Pictures(TBWGameObject* object)
    {
        // Each type number is matched to the class it is cast to, and static_cast trusts that
        // match. Objects of any other type give no pictures, and CheckRestaurant skips them.
        switch (object->GetType()) {
        case 3: {
            auto* place = static_cast<TBWCustomerPlace*>(object);
            return {place->GetChairSprite().get(), place->GetTraySprite().get()};
        }
        case 14: return {static_cast<TBWCoffeeSt*>(object)->GetMachine().get()};
        case 15:
        case 16:
        case 17: return {static_cast<TBWSpriteSt*>(object)->GetSprite().get()};
        case 18: return {static_cast<TBWItemSt*>(object)->GetSprite().get()};
        case 19: return {static_cast<TBWMainSt*>(object)->GetStationSprite().get()};
        case 20: {
            // The plate place is judged by the first two layers of the dish it shows.
            TBWItem& item = static_cast<TBWItemPlace*>(object)->GetShownItem();
            return {item.GetLayerSprite(0).get(), item.GetLayerSprite(1).get()};
        }
        case 21: return {static_cast<TBWChiliSt*>(object)->GetStationSprite().get()};
        case 22: return {static_cast<TBWJukeBox*>(object)->GetStationSprite().get()};
        case 23: {
            // Both looks of the flame are passed; DrawAlone keeps each one's own visibility, so
            // only the one showing paints.
            auto* flame = static_cast<TBWSuperFlame*>(object);
            return {flame->GetDisabledLook().get(), flame->GetChargedLook().get()};
        }
        default: return {};
        }
    }

    void CheckRestaurant(int restaurant)
    {
        // The level is built after EnterRestaurant has set the level number and flags, so it holds
        // every station those flags build.
        TBWLevel level;
        FillRestaurant(level);
        const std::string where = "restaurant " + std::to_string(restaurant) + ", ";
        for (TBWGameObject* object : level.GetObjects()) {
            std::vector<TSprite*> pictures = Pictures(object);
            if (pictures.empty())
                continue;
            const std::string name = where + "object of type " + std::to_string(object->GetType()) + " at (" +
                std::to_string(int(object->GetPosition().x)) + ", " + std::to_string(int(object->GetPosition().y)) + ")";
            // Both lambdas keep the raw object pointer, and level lives until this function
            // returns.
            auto hits = [object](TPoint p) { return object->HitTest(p, TDrawParams()); };
            auto reached = [&level, object] { return level.GetHovered() == object; };
            // A customer place with a guest in it is not checked by its chair and tray; its seated
            // guest is checked below instead.
            if (object->GetType() != 3 || !static_cast<TBWCustomerPlace*>(object)->GetCustomer())
                Check(name, pictures, hits, reached, level);
        }
        // The front place is the one FillRestaurant dropped the first group on.
        TBWCustomerPlace* table = level.GetPlaces().front();
        TBWCustomer* seated = table->GetCustomer();
        if (!seated) {
            report += where + "the first group dragged onto the first table is not seated\n";
            return;
        }
        // The guest's body and the guest's own hit test are what get measured, but the hover must
        // land on the table the guest sits at.
        Check(where + "seated guest", {seated->GetBody().get()}, [seated](TPoint p) { return seated->HitTest(p, TDrawParams()); },
            [&level, table] { return level.GetHovered() == table; }, level);
        CheckQueue(level, where);
    }

    void CheckQueue(TBWLevel& level, const std::string& where)
    {
        // As in FillRestaurant, the queue is the level's last object.
        auto* queue = static_cast<TBWCustomerQueue*>(level.GetObjects().back());
        int waiting = 0;
        for (TBWCustomerGroup* group : queue->GetSlots()) {
            if (!group)
                continue;
            for (TBWCustomer* guest : group->GetMembers()) {
                ++waiting;
                // After every probe, including the hundreds from HitMiddle, the guest's hand is
                // lowered again, so probing leaves no raised hand behind.
                auto hits = [guest](TPoint p) {
                    const bool hit = guest->HitTest(p, TDrawParams());
                    guest->RaiseHand(false);
                    return hit;
                };
                // For a waiting guest the hover goes to the queue object, so the check also
                // requires the guest to be in state 3.
                auto reached = [&level, queue, guest] { return level.GetHovered() == queue && guest->GetState() == 3; };
                Check(where + "waiting guest at (" + std::to_string(int(guest->GetPosition().x)) + ", " +
                        std::to_string(int(guest->GetPosition().y)) + ")",
                    {guest->GetBody().get()}, hits, reached, level);
            }
        }
        // If no guest waited, the loop above checked nothing; the three arrivals forced in
        // FillRestaurant should supply guests.
        EXPECT_GT(waiting, 0);
    }

    std::string report;
};

TEST_F(DrawnHitTest, EveryRestaurantObjectTakesTheMouseWhereItIsDrawn)
{
    // Restaurants run from 1 to kRestaurantCount inclusive, each with its own flags and a fresh
    // level.
    for (int restaurant = 1; restaurant <= TUserData::kRestaurantCount; ++restaurant) {
        EnterRestaurant(restaurant);
        CheckRestaurant(restaurant);
    }
    // One failure prints everything gathered for all restaurants.
    EXPECT_TRUE(report.empty()) << report;
}

// The first level's tutorial points each arrow at the object its text names: the tip of the arrow
// lies on or right beside that object's drawn pixels.
TEST_F(DrawnHitTest, TheFirstTutorialsArrowsPointAtWhatTheirTextsName)
{
    // Level 1 with the record's flags left as they are.
    Data().SetCurrLevelNum(1);
    TResourceManager* resources = TResourceManager::Get();
    resources->PreloadGameTextures();
    while (!resources->GetPendingLoads().empty())
        resources->LoadStep();
    // The arrows are read from tutorials/general/frameN/arrowK, and the arrow tip is given by
    // end_x and end_y.
    resources->LoadXml("config/levels/tutorial.xml");
    TXmlNode* tutorials = resources->GetXml("config/levels/tutorial.xml")->FindChild("tutorials");
    ASSERT_NE(tutorials, nullptr);
    TXmlNode* general = tutorials->FindChild("general");
    ASSERT_NE(general, nullptr);
    TBWLevel level;
    TBWCustomerPlace* first = level.GetPlaces()[0];
    TBWCustomerPlace* second = level.GetPlaces()[1];
    const std::vector<TSprite*> table1 = {first->GetChairSprite().get(), first->GetTraySprite().get()};
    const std::vector<TSprite*> table2 = {second->GetChairSprite().get(), second->GetTraySprite().get()};
    const std::vector<TSprite*> counter = {level.GetCookCounter(0)->GetSprite().get()};
    TBWItem& plate = level.GetItemPlace(0)->GetShownItem();
    // Dish code 10 is set so the plate has a picture; only its layer 0 is used.
    plate.SetItem(TItemInfo{0, false, 10});
    const std::vector<TSprite*> dish = {plate.GetLayerSprite(0).get()};
    const std::vector<TSprite*> bin = {level.GetTrash()->GetSprite().get()};
    struct Case {
        int frame;
        const char* arrow;
        const std::vector<TSprite*>* named;
    };
    // Frame 14 has two arrows, one for each of the first two tables.
    const Case cases[] = {{2, "arrow1", &table1}, {4, "arrow1", &counter}, {5, "arrow1", &dish}, {6, "arrow1", &dish},
        {7, "arrow1", &table1}, {9, "arrow1", &table1}, {11, "arrow1", &table1}, {12, "arrow1", &bin},
        {14, "arrow1", &table1}, {14, "arrow2", &table2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        TXmlNode* frame = general->FindChild(("frame" + std::to_string(c.frame)).c_str());
        ASSERT_NE(frame, nullptr);
        TXmlNode* arrow = frame->FindChild(c.arrow);
        ASSERT_NE(arrow, nullptr);
        const int x = arrow->GetAttribute("end_x").ToInt(), y = arrow->GetAttribute("end_y").ToInt();
        const TRect& b = DrawAlone(*c.named).bounds;
        // The tip may sit up to 12 pixels outside the drawn bounds. For example, with left at 100,
        // an x of 88 still passes.
        constexpr int kBeside = 12;
        EXPECT_TRUE(x >= b.left - kBeside && x <= b.right + kBeside && y >= b.top - kBeside && y <= b.bottom + kBeside)
            << c.arrow << " at (" << x << ", " << y << "), the object drawn over " << b.left << ".." << b.right << ", "
            << b.top << ".." << b.bottom;
    }
}

}  // namespace
