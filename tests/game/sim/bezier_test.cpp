/*
 * Builds curve XML from text, loads it through TBezierFunction, TBezierFunctionSet and
 * TBezierFunctionUnion, and checks the samples, evaluation, ranges and looping playback that come
 * out. Curve and the Point and CurveXml helpers make single curve elements for the function tests.
 * The CurveSetTest fixture writes whole curve files to disk, loads them through the resource
 * manager by a "user:" name, and looks the set up again. Unions are created by set name, so a set
 * must be loaded before a union over it is created, or the union holds none.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "engine/files/xmlnode.h"
#include "game/sim/bezierfunction.h"
#include "game/sim/bezierfunctionset.h"
#include "game/sim/bezierfunctionunion.h"
#include "tests/game/app/gametest.h"

namespace {

// A curve element parsed from text; the document owns it.
struct Curve {
    // Only the first child of the parsed text becomes element, and it stays valid only while
    // document lives.
    explicit Curve(const std::string& xml)
    {
        document.ParseString(xml.c_str());
        TString name;
        document.ResetChildIterator();
        document.NextChild(name, element);
    }
    TXmlNode document;
    TXmlNode* element = nullptr;
};

// The right anchor comes before the left in the argument list, so a test that sets only an
// outgoing handle passes rx and ry alone.
std::string Point(int n, float x, float y, float rx = 0, float ry = 0, float lx = 0, float ly = 0)
{
    return "<Point" + std::to_string(n) + " position_x=\"" + std::to_string(x) + "\" position_y=\"" +
        std::to_string(y) + "\" left_anchor_x=\"" + std::to_string(lx) + "\" left_anchor_y=\"" +
        std::to_string(ly) + "\" right_anchor_x=\"" + std::to_string(rx) + "\" right_anchor_y=\"" +
        std::to_string(ry) + "\"/>";
}

// The number picks the CurveN tag, so a file can leave out a number to make a gap.
std::string CurveXml(const std::string& name, int count, const std::string& points, int number = 1)
{
    const std::string tag = "Curve" + std::to_string(number);
    return "<" + tag + " name=\"" + name + "\" point_count=\"" + std::to_string(count) + "\">" + points +
        "</" + tag + ">";
}

TEST(BezierFunctionTest, TwoPointCurveHasFiftyOneSamplesAndClampsAtItsEnds)
{
    Curve line(CurveXml("alpha", 2, Point(1, 0, 0) + Point(2, 1, 10)));
    TBezierFunction curve(line.element);
    const auto& samples = curve.GetSamples();
    // Fifty steps across one segment plus the end point give 51; sample 25 then sits at x = 0.5.
    ASSERT_EQ(samples.size(), 51u);
    EXPECT_FLOAT_EQ(samples[25].x, 0.5f);
    EXPECT_FLOAT_EQ(samples.back().x, 1.0f);
    EXPECT_FLOAT_EQ(samples.back().y, 10.0f);

    EXPECT_FLOAT_EQ(curve.Evaluate(-3.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(7.0f), 10.0f);
    EXPECT_NEAR(curve.Evaluate(0.25f), 2.5f, 1e-4);
    EXPECT_NEAR(curve.Evaluate(0.51f), 5.1f, 1e-4);  // between two samples
}

TEST(BezierFunctionTest, DegenerateCurves)
{
    Curve single(CurveXml("a", 1, Point(1, 2, 7)));
    TBezierFunction one(single.element);
    EXPECT_EQ(one.GetSamples().size(), 1u);
    // One point gives one sample, so every x clamps to its y.
    EXPECT_FLOAT_EQ(one.Evaluate(-5.0f), 7.0f);
    EXPECT_FLOAT_EQ(one.Evaluate(5.0f), 7.0f);

    Curve empty(CurveXml("a", 0, ""));
    TBezierFunction none(empty.element);
    // With no points the curve still keeps one sample, and it evaluates to 0.
    ASSERT_EQ(none.GetSamples().size(), 1u);
    EXPECT_FLOAT_EQ(none.Evaluate(3.0f), 0.0f);

    // A missing point reads as (0, 0) with zero handles. The segment from x = 1 back to 0 has no
    // steps, so the curve starts at the missing point.
    Curve gap(CurveXml("a", 3, Point(1, 1, 4) + Point(3, 2, 8)));
    TBezierFunction holed(gap.element);
    ASSERT_EQ(holed.GetSamples().size(), 101u);
    EXPECT_FLOAT_EQ(holed.GetSamples().front().x, 0.0f);
    EXPECT_FLOAT_EQ(holed.GetSamples().front().y, 0.0f);
    EXPECT_FLOAT_EQ(holed.Evaluate(2.0f), 8.0f);
}

TEST(BezierFunctionTest, HandlesThatBendBackInXAreDropped)
{
    // The outgoing handle reaches far past the end point, so the curve loops back in x.
    Curve bent(CurveXml("a", 2, Point(1, 0, 0, 3, 0) + Point(2, 1, 1, 0, 0, -3, 0)));
    // Point 1's handle reaches x = 3 and point 2's reaches x = -3, so samples that would run back
    // in x are left out.
    TBezierFunction curve(bent.element);
    const auto& samples = curve.GetSamples();
    for (size_t i = 1; i < samples.size(); ++i)
        EXPECT_LE(samples[i - 1].x, samples[i].x) << "sample " << i;
    EXPECT_LT(samples.size(), 51u);
}

class CurveSetTest : public gametest::GameTest {
protected:
    // The manager is created here, so each test starts with its own resource cache.
    CurveSetTest() : resources(TResourceManager::Create()) {}

    // Writes a curve file, caches it and its set, and answers the set.
    TBezierFunctionSet* Load(const std::string& body, const char* file = "curves.xml")
    {
        // Every file declares three curves, so a body that leaves out Curve2 or Curve3 tests the
        // missing-number path.
        ostrand::test::WriteFileText(dir.Path() / file, "<Curves count=\"3\">" + body + "</Curves>");
        const TString name = (std::string("user:") + file).c_str();
        resources->LoadXml(name);
        resources->LoadCurveSet(name);
        return resources->GetCurveSet(name);
    }

    TResourceManager* resources;
};

TEST_F(CurveSetTest, FirstCurveOfANameWinsWhateverItsCase)
{
    // The second curve differs from the first only in case and reaches x = 3, and the third has an
    // empty name.
    TBezierFunctionSet* set = Load(CurveXml("Alpha", 2, Point(1, 0, 1) + Point(2, 2, 1), 1) +
        CurveXml("alpha", 2, Point(1, 0, 5) + Point(2, 3, 5), 2) + CurveXml("", 1, Point(1, 9, 9), 3));
    ASSERT_NE(set, nullptr);
    // Only "Alpha" counts: the case-insensitive duplicate and the unnamed curve are not kept.
    EXPECT_EQ(set->GetCurveCount(), 1);
    EXPECT_FLOAT_EQ(set->GetValue("ALPHA", 1.0f, -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(set->GetValue("alpha", 1.0f, -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(set->GetValue("scale", 1.0f, -1.0f), -1.0f);
    // The range is 0 to 2, so neither the dropped duplicate nor the unnamed curve at x = 9 widens
    // it.
    EXPECT_FLOAT_EQ(set->GetStart(), 0.0f);
    EXPECT_FLOAT_EQ(set->GetEnd(), 2.0f);
}

TEST_F(CurveSetTest, RangeCoversEveryCurve)
{
    TBezierFunctionSet* set = Load(CurveXml("a", 2, Point(1, 0.5f, 0) + Point(2, 1, 1), 1) +
        CurveXml("b", 2, Point(1, 0.2f, 0) + Point(2, 3, 1), 3));
    EXPECT_FLOAT_EQ(set->GetStart(), 0.2f);
    EXPECT_FLOAT_EQ(set->GetEnd(), 3.0f);

    // With no curves the start and end keep their starting bounds, so start ends above end.
    TBezierFunctionSet* empty = Load("", "empty.xml");
    EXPECT_FLOAT_EQ(empty->GetStart(), 100000.0f);
    EXPECT_FLOAT_EQ(empty->GetEnd(), -100000.0f);
}

TEST_F(CurveSetTest, LoopingUnionWrapsOncePerAdvance)
{
    Load(CurveXml("a", 2, Point(1, 0, 0) + Point(2, 2, 4)));
    const TString name = "user:curves.xml";
    struct Case {
        bool loop;
        float dt;
        float time;
        bool finished;
    };
    // The curve runs from x = 0 to 2. Looping, 1.9 + 0.3 = 2.2 wraps once to 0.2. An advance of
    // 5.0 gives 6.9 and wraps once to 4.9, which is still past the end and so finished. Without
    // looping, 2.2 is finished and 1.95 is not.
    for (const Case& c : {Case{true, 0.3f, 0.2f, false}, Case{true, 5.0f, 4.9f, true},
             Case{false, 0.3f, 2.2f, true}, Case{false, 0.05f, 1.95f, false}}) {
        std::unique_ptr<TBezierFunctionUnion> player(TBezierFunctionUnion::Create(name));
        player->Start(c.loop);
        player->Advance(1.9f);
        player->Advance(c.dt);
        EXPECT_NEAR(player->GetTime(), c.time, 1e-5) << c.loop << " " << c.dt;
        EXPECT_EQ(player->IsFinished(), c.finished) << c.loop << " " << c.dt;
    }
}

TEST_F(CurveSetTest, UnionOverAMissingSetAnswersDefaultsAndIsFinished)
{
    // Both unions ask for the same set that is not there, yet the log check below expects the
    // message only once.
    std::unique_ptr<TBezierFunctionUnion> first(TBezierFunctionUnion::Create("config/curves/fx_gone.xml"));
    std::unique_ptr<TBezierFunctionUnion> second(TBezierFunctionUnion::Create("config/curves/fx_gone.xml"));
    second->Start(true);
    second->Advance(0.5f);
    EXPECT_EQ(second->GetSet(), nullptr);
    // With no set, GetValue answers the default it was given.
    EXPECT_FLOAT_EQ(second->GetValue("alpha", 0.25f), 0.25f);
    EXPECT_TRUE(first->IsFinished());
    EXPECT_TRUE(second->IsFinished());

    const std::string log = LogText();
    const std::string line = "Curve set not loaded: config/curves/fx_gone.xml";
    ASSERT_NE(log.find(line), std::string::npos);
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);  // logged once
}

TEST_F(CurveSetTest, ReloadKeepsTheSetsThatPlayersHold)
{
    const char* name = "config/curves/fx_message.xml";
    std::unique_ptr<TBezierFunctionUnion> player(TBezierFunctionUnion::Create(name));
    ASSERT_NE(player->GetSet(), nullptr);
    // The player keeps the pointer across reloads, and the set is refilled in place. After the
    // cache is cleared it reads as empty, and after the configs are preloaded again it shows its
    // old end.
    const float before = player->GetSet()->GetEnd();
    resources->ClearXmlCache();
    resources->ReloadCurveSets();
    EXPECT_EQ(resources->GetCurveSet(name), player->GetSet());
    EXPECT_TRUE(player->IsFinished());  // nothing cached: the set is empty now
    resources->PreloadConfigFiles();
    resources->ReloadCurveSets();
    EXPECT_FLOAT_EQ(player->GetSet()->GetEnd(), before);
}

// Every curve set the effects and panels read is in the sample set, with the channels they read.
TEST_F(CurveSetTest, SampleCurveSetsProvideTheirChannels)
{
    struct Need {
        const char* set;
        const char* channels;
    };
    const Need needs[] = {{"fx_message", "off_x off_y alpha"}, {"fx_message_left", "off_x off_y alpha"},
        {"fx_message_right", "off_x off_y alpha"}, {"fx_message_center", "off_x off_y alpha"},
        {"fx_message_shop", "off_x off_y alpha"}, {"fx_note", "posx posy alpha"},
        {"fx_snowflake", "posx posy alpha scale"}, {"fx_hippie_heart1", "off_x off_y alpha"},
        {"fx_hippie_heart2", "off_x off_y alpha"}, {"fx_hippie_heart3", "off_x off_y alpha"},
        {"fx_noise", "off_x off_y alpha scale"}, {"fx_blink", "scale"}, {"fx_progress_blink", "scale"},
        {"fx_button", "alpha scale"}, {"fx_car", "off_x"}, {"fx_hat_1", "off_x off_y rotation"},
        {"fx_hat_2", "off_x off_y rotation"}, {"fx_hat_3", "off_x off_y rotation"},
        {"fx_start", "x_coord y_coord alpha"}, {"fx_end", "x_coord y_coord alpha"}};
    for (const Need& need : needs) {
        TBezierFunctionSet* set = resources->GetCurveSet(TString("config/curves/") + need.set + ".xml");
        ASSERT_NE(set, nullptr) << need.set;
        EXPECT_GT(set->GetEnd(), set->GetStart()) << need.set;
        std::istringstream channels(need.channels);
        // A channel counts as present when its value at the set's end differs from the -12345
        // default.
        for (std::string channel; channels >> channel;)
            EXPECT_NE(set->GetValue(channel.c_str(), set->GetEnd(), -12345.0f), -12345.0f) << need.set << " " << channel;
    }
}

}  // namespace
