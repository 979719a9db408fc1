/*
 * Checks four curve-driven effects: the note, the hippie heart, the noise and the snowflake. Each
 * puts its sprite into the sprite holder when built, and each Update places the sprite from the
 * channels of a curve set under config/curves. Frame runs every type's update pass and flushes its
 * registry in turn, and Frames adds a Tick of 0.05 s before each. Curve reads one channel of a
 * named set at a given time, so expected values come from the same data the effects use.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/graphics/sprite.h"
#include "game/sim/bezierfunctionset.h"
#include "game/sim/bwfxhippieheart.h"
#include "game/sim/bwfxnoise.h"
#include "game/sim/bwfxnote.h"
#include "game/sim/bwfxsnowflake.h"
#include "tests/game/sim/fxtest.h"

namespace {

class EffectsTest : public fxtest::FXTest {
protected:
    ~EffectsTest() override
    {
        TBWFXNote::DeleteAll();
        TBWFXHippieHeart::DeleteAll();
        TBWFXNoise::DeleteAll();
        TBWFXSnowflake::DeleteAll();
    }

    // One frame of the level's effect pass.
    static void Frame()
    {
        TBWFXNote::ForEach([](TBWFXNote* fx) { fx->Update(); });
        TBWFXNote::Flush();
        TBWFXHippieHeart::ForEach([](TBWFXHippieHeart* fx) { fx->Update(); });
        TBWFXHippieHeart::Flush();
        TBWFXNoise::ForEach([](TBWFXNoise* fx) { fx->Update(); });
        TBWFXNoise::Flush();
        TBWFXSnowflake::ForEach([](TBWFXSnowflake* fx) { fx->Update(); });
        TBWFXSnowflake::Flush();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Tick();
            Frame();
        }
    }
    // Builds the path config/curves/<set>.xml and samples the channel there.
    float Curve(const char* set, const char* channel, float time)
    {
        return resources->GetCurveSet(TString("config/curves/") + set + ".xml")->GetValue(channel, time, -1);
    }
};

// Flake k sits at angle k·π/3. After 6 frames (0.3 s), its offset is the posX radius along that
// angle, with y negated because screen y points down; k = 1 gives (r / 2, -0.866 r). Its scale
// follows the scale channel, and it starts at alpha 0 with blend mode 2.
TEST_F(EffectsTest, SixSnowflakesFormARing)
{
    const TVec2 centre(400, 300);
    std::vector<TBWFXSnowflake*> flakes;
    for (int k = 1; k <= 6; ++k)
        flakes.push_back(new TBWFXSnowflake(centre, static_cast<float>(k * std::numbers::pi / 3)));
    EXPECT_EQ(flakes[0]->GetSprite()->params.blendMode, 2);
    EXPECT_EQ(flakes[0]->GetSprite()->params.alpha, 0.0f);
    Frames(6);

    const float radius = Curve("fx_snowflake", "posX", 0.3f);
    ASSERT_GT(radius, 1.0f);
    for (int k = 1; k <= 6; ++k) {
        const TVec2 offset = Position(*flakes[k - 1]->GetSprite()) - centre;
        const double angle = k * std::numbers::pi / 3;
        EXPECT_NEAR(offset.x, radius * std::cos(angle), 1e-3) << k;
        EXPECT_NEAR(offset.y, -radius * std::sin(angle), 1e-3) << k;
        EXPECT_NEAR(flakes[k - 1]->GetSprite()->params.transform[0].x, Curve("fx_snowflake", "scale", 0.3f), 1e-5);
    }
}

// Four frames are 0.2 s. The unmirrored noise moves by the curve's offsets. The mirrored one, the
// only one flagged kDrawMirrorY, moves by exactly the negated offsets on both axes.
TEST_F(EffectsTest, MirroredNoiseMovesAlongNegatedOffsets)
{
    const TVec2 start(200, 150);
    auto* right = new TBWFXNoise(start, true);
    auto* left = new TBWFXNoise(start, false);
    EXPECT_EQ(right->GetSprite()->params.flags & kDrawMirrorY, 0);
    EXPECT_EQ(left->GetSprite()->params.flags & kDrawMirrorY, kDrawMirrorY);
    Frames(4);
    const TVec2 a = Position(*right->GetSprite()) - start;
    const TVec2 b = Position(*left->GetSprite()) - start;
    EXPECT_NEAR(a.x, Curve("fx_noise", "off_x", 0.2f), 1e-4);
    EXPECT_NEAR(a.y, Curve("fx_noise", "off_y", 0.2f), 1e-4);
    EXPECT_GT(std::fabs(a.x), 1.0f);
    EXPECT_EQ(b, -a);
}

// Before any frame, the heart already sits at the start plus the curve's offsets at time 0. After
// 200 frames (10 s), the curve has ended and heart and sprite are gone.
TEST_F(EffectsTest, HeartAppearsAtItsFirstPlaceAndGoesAtTheCurveEnd)
{
    const TVec2 start(500, 260);
    auto* heart = new TBWFXHippieHeart(start, "config/curves/fx_hippie_heart2.xml");
    EXPECT_EQ(Position(*heart->GetSprite()), start + TVec2(Curve("fx_hippie_heart2", "off_x", 0),
                                                           Curve("fx_hippie_heart2", "off_y", 0)));
    EXPECT_EQ(holder->GetSprites().size(), 1u);
    Frames(200);
    EXPECT_EQ(TBWFXHippieHeart::GetLiveCount(), 0u);
    EXPECT_TRUE(holder->GetSprites().empty());
}

// The drift speed is at most 40 either way. After 3 running frames, 50 paused frames leave both
// positions, the note's alpha and its life unchanged.
TEST_F(EffectsTest, PausedGameStopsEffectsAndTheNotesDrift)
{
    auto* note = new TBWFXNote();
    EXPECT_LE(std::fabs(note->GetDriftSpeed()), 40.0f);
    auto* noise = new TBWFXNoise(TVec2(10, 10), true);
    Frames(3);
    const TVec2 notePlace = Position(*note->GetSprite());
    const TVec2 noisePlace = Position(*noise->GetSprite());
    const float alpha = note->GetSprite()->params.alpha;
    utils->SetGamePause(true);
    Frames(50);
    EXPECT_EQ(Position(*note->GetSprite()), notePlace);
    EXPECT_EQ(Position(*noise->GetSprite()), noisePlace);
    EXPECT_EQ(note->GetSprite()->params.alpha, alpha);
    EXPECT_EQ(TBWFXNote::GetLiveCount(), 1u);
}

// After 10 frames (0.5 s), x is the posX channel plus drift speed times 0.5, so the drift grows
// linearly with time. y follows posY alone.
TEST_F(EffectsTest, NoteDriftsSidewaysWithElapsedTime)
{
    auto* note = new TBWFXNote();
    Frames(10);
    const float x = Curve("fx_note", "posX", 0.5f) + note->GetDriftSpeed() * 0.5f;
    EXPECT_NEAR(Position(*note->GetSprite()).x, x, 1e-3);
    EXPECT_NEAR(Position(*note->GetSprite()).y, Curve("fx_note", "posY", 0.5f), 1e-3);
}

}  // namespace
