/*
 * Tests the sprite holder's draw pass by recording, in one shared list, what each test sprite does
 * when it is drawn. Named sprites note their name and the blend mode their parameters compose to,
 * an acting sprite runs a callback in the middle of the pass, and a sync recorder notes each call
 * to sync it. Each test fills the holder made in SetUp, calls Drawn to clear the list and run one
 * pass, and compares the recorded order; TearDown destroys the holder.
 */
#include "game/app/spriteholder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Written by every recording class and cleared by Drawn before each pass, so a check sees only the
// entries of the last draw.
std::vector<std::string> gDrawn;

// Notes its name and the blend mode it was drawn with.
class NamedSprite : public TSprite {
public:
    // The constructor is private, so these sprites are only ever made owned by a shared_ptr, the
    // form AddSprite and the weak_ptr checks take them in.
    static std::shared_ptr<NamedSprite> Create(int layer, const char* name)
    {
        return std::shared_ptr<NamedSprite>(new NamedSprite(layer, name));
    }
    void Draw(const TDrawParams& parent, int depth) override
    {
        // The mode is read after composing with the parent, so a sprite left with its default
        // shows what composition turns it into; the base Draw still runs so children draw.
        gDrawn.push_back(mName + ":" + std::to_string(params.Compose(parent).blendMode));
        TSprite::Draw(parent, depth);
    }

private:
    NamedSprite(int layer, const char* name) : TSprite(layer), mName(name) {}
    std::string mName;
};

// Runs `onDraw` when drawn, after noting its name.
class ActingSprite : public TSprite {
public:
    explicit ActingSprite(std::function<void()> onDraw) : TSprite(0), mOnDraw(std::move(onDraw)) {}
    void Draw(const TDrawParams& parent, int depth) override
    {
        gDrawn.push_back("acting");
        // The callback runs before the base draw, while the holder's pass is still under way, so
        // it can release sprites the pass has yet to reach.
        mOnDraw();
        TSprite::Draw(parent, depth);
    }

private:
    std::function<void()> mOnDraw;
};

struct SyncRecorder : TAnimationSync {
    void SyncAnimation() override { gDrawn.push_back("sync"); }
};

class SpriteHolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gDrawn.clear();
        holder = TSpriteHolder::Create();
    }
    void TearDown() override { TSpriteHolder::Destroy(); }

    std::vector<std::string> Drawn()
    {
        gDrawn.clear();
        holder->Draw();
        return gDrawn;
    }

    TSpriteHolder* holder = nullptr;
};

TEST_F(SpriteHolderTest, SortsStablyByLayerOnlyWhenAsked)
{
    auto a = NamedSprite::Create(5, "a"), b = NamedSprite::Create(1, "b"), c = NamedSprite::Create(5, "c");
    for (const auto& sprite : {a, b, c})
        holder->AddSprite(sprite);
    // Layers 5, 1, 5 come out b, a, c: sorted by layer, with a before c as they were added, and
    // the sort flag is cleared afterwards.
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"b:0", "a:0", "c:0"}));
    EXPECT_FALSE(holder->mNeedsSort);

    a->SetLayer(0);
    // Changing a layer does not set the flag, so the old order stays until mNeedsSort is set by
    // hand.
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"b:0", "a:0", "c:0"}));
    holder->mNeedsSort = true;
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"a:0", "b:0", "c:0"}));
}

TEST_F(SpriteHolderTest, TwiceAddedDrawsTwiceAndRemovesOnce)
{
    auto a = NamedSprite::Create(0, "a"), b = NamedSprite::Create(0, "b");
    holder->AddSprite(a);
    holder->AddSprite(b);
    holder->AddSprite(a);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"a:0", "b:0", "a:0"}));
    // Only the first of the two entries for a goes, leaving b then a; removing a sprite never
    // added changes nothing.
    holder->RemoveSprite(a);
    holder->RemoveSprite(NamedSprite::Create(0, "stranger"));
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"b:0", "a:0"}));
    holder->Clear();
    // Removing from an emptied holder changes nothing and raises no failure.
    holder->RemoveSprite(a);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(SpriteHolderTest, AnInheritedBlendModeBecomesZeroOthersStay)
{
    auto inherit = NamedSprite::Create(0, "inherit"), additive = NamedSprite::Create(1, "additive");
    additive->params.blendMode = 2;
    holder->AddSprite(inherit);
    holder->AddSprite(additive);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"inherit:0", "additive:2"}));
}

TEST_F(SpriteHolderTest, KeepsSpritesAliveUntilReleasedAndSyncsObjectsBeforeDrawing)
{
    std::weak_ptr<TSprite> held;
    {
        auto sprite = NamedSprite::Create(0, "a");
        held = sprite;
        // Once the block ends, the holder is the sprite's only owner.
        holder->AddSprite(sprite);
    }
    SyncRecorder first, second;
    holder->AddObject(&first);
    holder->AddObject(&second);
    // Only second is left, and it syncs once, before the sprite draws.
    holder->RemoveObject(&first);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"sync", "a:0"}));
    holder->Clear();
    EXPECT_TRUE(held.expired());
    EXPECT_TRUE(Drawn().empty());

    holder->AddSprite(NamedSprite::Create(0, "b"));
    // A new Create replaces the holder, so b from the old one is not drawn.
    holder = TSpriteHolder::Create();
    EXPECT_TRUE(Drawn().empty());
    TSpriteHolder::Destroy();
    EXPECT_EQ(TSpriteHolder::Get(), nullptr);
}

// A sprite's draw may release others (the holder's only references to them): those still to come
// in the pass are drawn alive, and go when the pass ends.
TEST_F(SpriteHolderTest, SpritesReleasedWhileDrawingLiveToTheEndOfThePass)
{
    // Run twice: once releasing the sprites one by one, once by clearing the whole holder.
    for (bool clear : {false, true}) {
        std::weak_ptr<TSprite> later, earlier;
        bool laterAliveAfterRelease = false;
        {
            auto before = NamedSprite::Create(0, "before"), after = NamedSprite::Create(0, "after");
            earlier = before, later = after;
            // The sprite still to be drawn is released first, then the one already drawn, and the
            // callback notes whether the later one survived its release.
            auto acting = std::make_shared<ActingSprite>([&] {
                if (clear) {
                    holder->Clear();
                } else {
                    holder->RemoveSprite(later.lock());
                    holder->RemoveSprite(earlier.lock());
                }
                laterAliveAfterRelease = !later.expired();
            });
            holder->AddSprite(before);
            holder->AddSprite(acting);
            holder->AddSprite(after);
        }
        EXPECT_EQ(Drawn(), (std::vector<std::string>{"before:0", "acting", "after:0"})) << clear;
        EXPECT_TRUE(laterAliveAfterRelease) << clear;
        EXPECT_TRUE(later.expired()) << clear;
        EXPECT_TRUE(earlier.expired()) << clear;
        // Once the pass ends both released sprites are gone; acting stays when only two were
        // removed, and nothing is left after Clear.
        EXPECT_EQ(Drawn(), clear ? std::vector<std::string>{} : std::vector<std::string>{"acting"}) << clear;
        holder->Clear();
    }
}

} // namespace
