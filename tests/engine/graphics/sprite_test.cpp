#include <cmath>
#include <functional>

#include "engine/graphics/sprite.h"
#include "engine/system/settings.h"
#include "tests/engine/graphics/texture_fixture.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

class SpriteTest : public TextureTest
{
protected:
    // A blank 4 x 4 texture of one colour.
    std::shared_ptr<TTexture> Solid(uint32_t argb)
    {
        std::shared_ptr<TTexture> texture = TTexture::Create(4, 4, true);
        uint32_t* pixels = nullptr;
        int pitch = 0;
        if (texture && texture->Lock(pixels, pitch)) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    pixels[y * pitch + x] = argb;
            texture->Unlock();
        }
        return texture;
    }

    static std::vector<int> Layers(const TSprite& sprite)
    {
        std::vector<int> layers;
        for (const auto& child : sprite.GetChildren())
            layers.push_back(child->GetLayer());
        return layers;
    }
};

TEST_F(SpriteTest, ChildrenSortByLayerAndNegativeLayersDrawBehind)
{
    std::shared_ptr<TSprite> parent = TSprite::Create(0, Solid(0xFF101010u));
    const uint32_t colours[] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    const int layers[] = {-2, 5, -1, 0};
    std::shared_ptr<TSprite> children[4];
    for (int i = 0; i < 4; ++i) {
        children[i] = TSprite::Create(layers[i], Solid(colours[i]));
        parent->AddChild(children[i]);
        EXPECT_EQ(children[i]->GetParent(), parent.get());
    }
    EXPECT_EQ(Layers(*parent), (std::vector<int>{-2, -1, 0, 5}));

    parent->params = TDrawParams(TVec2(50, 50), 1.0f, 1.0f, 0);
    auto drawn = [&] {
        DrawFrame(kBlack, [&] { parent->Draw(TDrawParams(), -1); });
        return Back().GetArgb(50, 50);
    };
    EXPECT_EQ(drawn(), colours[1]);  // layer 5, last
    children[1]->SetVisible(false);
    EXPECT_EQ(drawn(), colours[3]);  // layer 0, after the parent
    children[3]->SetVisible(false);
    EXPECT_EQ(drawn(), 0xFF101010u); // the parent over -1 and -2
    parent->SetTexture(nullptr);
    EXPECT_EQ(drawn(), colours[2]);  // -1 after -2
    // Depth 0 draws the sprite alone.
    DrawFrame(kBlack, [&] { parent->Draw(TDrawParams(), 0); });
    EXPECT_EQ(Back().GetArgb(50, 50), kBlack);
    parent->SetVisible(false);
    EXPECT_EQ(drawn(), kBlack);
}

TEST_F(SpriteTest, EqualLayersKeepInsertionOrderAndChildrenMove)
{
    std::shared_ptr<TSprite> parent = TSprite::Create(0);
    std::shared_ptr<TSprite> a = TSprite::Create(1), b = TSprite::Create(1), c = TSprite::Create(3);
    parent->AddChild(a);
    parent->AddChild(b);
    parent->AddChild(c);
    c->SetLayer(0);
    ASSERT_EQ(parent->GetChildren().size(), 3u);
    EXPECT_EQ(parent->GetChildren()[0], c);
    EXPECT_EQ(parent->GetChildren()[1], a);
    EXPECT_EQ(parent->GetChildren()[2], b);

    parent->AddChild(a);  // already there: nothing changes
    EXPECT_EQ(parent->GetChildren()[1], a);
    std::shared_ptr<TSprite> other = TSprite::Create(0);
    other->AddChild(a);
    EXPECT_EQ(a->GetParent(), other.get());
    EXPECT_EQ(parent->GetChildren().size(), 2u);
    EXPECT_FALSE(parent->RemoveChild(a));
    EXPECT_TRUE(other->RemoveChild(a));
    EXPECT_EQ(a->GetParent(), nullptr);
    parent->RemoveAllChildren();
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_TRUE(parent->GetChildren().empty());
}

TEST_F(SpriteTest, CompositionChainsTransformsAndMixesAlphaFlagsAndBlend)
{
    TDrawParams parent(TVec2(100, 50), 0.5f, 2.0f, kDrawMirrorX | kDrawPivot);
    parent.blendMode = 3;
    TDrawParams child(TVec2(10, 0), 0.5f, 1.0f, kDrawMirrorX | kDrawSourceRect);
    TDrawParams composed = child.Compose(parent);
    const TVec2 origin = TVec2(0, 0) * composed.transform;
    EXPECT_FLOAT_EQ(origin.x, 120);
    EXPECT_FLOAT_EQ(origin.y, 50);
    EXPECT_FLOAT_EQ(composed.alpha, 0.25f);
    EXPECT_EQ(composed.flags, kDrawSourceRect);  // mirrors cancel; bits 2 and 3 stay the child's
    EXPECT_EQ(composed.blendMode, 3);
    child.blendMode = 1;
    EXPECT_EQ(child.Compose(parent).blendMode, 1);

    TDrawParams copy;
    copy.Assign(composed);
    EXPECT_EQ(copy.flags, composed.flags);
    EXPECT_FLOAT_EQ(copy.alpha, 0.25f);

    // Drawn: a white sprite at alpha 0.5 under a parent at 0.5 lands a quarter bright.
    std::shared_ptr<TSprite> root = TSprite::Create(0);
    std::shared_ptr<TSprite> leaf = TSprite::Create(0, Solid(0xFFFFFFFFu));
    root->AddChild(leaf);
    root->params.alpha = 0.5f;
    leaf->params = TDrawParams(TVec2(20, 20), 0.5f, 1.0f, 0);
    DrawFrame(kBlack, [&] { root->Draw(TDrawParams(), -1); });
    const int green = static_cast<int>(Back().GetArgb(20, 20) >> 8 & 0xFF);
    EXPECT_NEAR(green, 64, 2);
}

TEST_F(SpriteTest, BoundsCoverTheQuadAndUniteChildren)
{
    std::shared_ptr<TTexture> picture = TTexture::Get("user:rgba300x200.png");
    ASSERT_TRUE(picture);
    std::shared_ptr<TSprite> sprite = TSprite::Create(0, picture);
    EXPECT_EQ(sprite->GetBounds(TDrawParams(), 0), TRect(-150, -100, 150, 100));
    sprite->params.flags = kDrawPivot;
    sprite->params.pivot = TVec2(0, 0);
    EXPECT_EQ(sprite->GetBounds(TDrawParams(TVec2(5, 6), 1.0f, 0.5f, 0), 0), TRect(5, 6, 155, 106));

    std::shared_ptr<TSprite> group = TSprite::Create(0);
    EXPECT_EQ(group->GetBounds(TDrawParams(), -1), TRect(10000000, 10000000, -10000000, -10000000));
    std::shared_ptr<TSprite> left = TSprite::Create(0, picture), right = TSprite::Create(0, picture);
    left->params = TDrawParams(TVec2(-200, 0), 1.0f, 1.0f, 0);
    right->params = TDrawParams(TVec2(300, 50), 1.0f, 1.0f, 0);
    right->SetVisible(false);  // hidden children still count
    group->AddChild(left);
    group->AddChild(right);
    EXPECT_EQ(group->GetBounds(TDrawParams(), -1), TRect(-350, -100, 450, 150));
    EXPECT_EQ(group->GetBounds(TDrawParams(), 0), TRect(10000000, 10000000, -10000000, -10000000));
}

TEST_F(SpriteTest, HitThresholdsDecideOverTransparentPixels)
{
    std::shared_ptr<TSprite> sprite = TSprite::Create(0, TTexture::Get("user:rgba300x200.png"));
    sprite->params = TDrawParams(TVec2(0, 0), 1.0f, 1.0f, kDrawPivot);
    const TDrawParams none;
    EXPECT_TRUE(sprite->HitTest(TPoint(250, 10), -1, none, 0));   // transparent, rectangle only
    EXPECT_FALSE(sprite->HitTest(TPoint(250, 10), 1, none, 0));
    EXPECT_TRUE(sprite->HitTest(TPoint(10, 10), 255, none, 0));
    EXPECT_TRUE(sprite->HitTest(TPoint(150, 10), 128, none, 0));
    EXPECT_FALSE(sprite->HitTest(TPoint(150, 10), 129, none, 0));
    EXPECT_FALSE(sprite->HitTest(TPoint(300, 10), -1, none, 0));  // right edge is outside
    sprite->SetVisible(false);
    EXPECT_FALSE(sprite->HitTest(TPoint(10, 10), -1, none, 0));
    EXPECT_FALSE(TSprite::Create(0)->HitTest(TPoint(0, 0), -1, none, 0));
}

// The answer from the alpha kept in memory must be the render-target pass's.
TEST_F(SpriteTest, InMemoryHitTestMatchesTheRenderTargetPass)
{
    std::shared_ptr<TTexture> picture = TTexture::Get("user:rgba300x200.png");
    std::shared_ptr<TTexture> palette = TTexture::Get("user:palette4x4.png");
    ASSERT_TRUE(picture && palette);
    struct Case { const char* name; TDrawParams params; int blend; bool child; };
    TDrawParams source(TVec2(40, 30), 1.0f, 1.0f, kDrawSourceRect);
    source.sourceRect = TRect(90, 0, 210, 50);
    TDrawParams rotated(TVec2(160, 110), 1.0f, 1.0f, 0);
    rotated.transform.Rotate(0.3f);
    const Case cases[] = {
        {"rotated", rotated, -1, false},
        {"centred", TDrawParams(TVec2(160, 110), 1.0f, 1.0f, 0), -1, false},
        {"mirrored", TDrawParams(TVec2(7, 9), 1.0f, 1.0f, kDrawPivot | kDrawMirrorX | kDrawMirrorY), -1, false},
        {"scaled", TDrawParams(TVec2(300, 200), 1.0f, 2.0f, 0), -1, false},
        {"source", source, -1, false},
        {"additive child", TDrawParams(TVec2(160, 110), 1.0f, 1.0f, 0), 2, true},
        {"multiplied child", TDrawParams(TVec2(160, 110), 1.0f, 1.0f, 0), 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TSprite> sprite = TSprite::Create(0, picture);
        sprite->params = c.params;
        if (c.child) {
            std::shared_ptr<TSprite> child = TSprite::Create(1, palette);
            child->params = TDrawParams(TVec2(-8, 0), 1.0f, 40.0f, 0);
            child->params.blendMode = c.blend;
            sprite->AddChild(child);
        }
        const TRect b = sprite->GetBounds(TDrawParams(), -1);
        int compared = 0;
        for (int y = b.top; y < b.bottom; y += 7) {
            for (int x = b.left; x < b.right; x += 11) {
                for (int threshold : {1, 100, 128, 129, 255}) {
                    const TPoint p(x, y);
                    ASSERT_EQ(sprite->HitTest(p, threshold, TDrawParams(), -1),
                              sprite->HitTestRenderTarget(p, threshold, TDrawParams(), -1))
                        << x << "," << y << " threshold " << threshold;
                    ++compared;
                }
            }
        }
        EXPECT_GT(compared, 100);
    }
}

// The alpha kept in memory follows the texture's pixels however they change.
TEST_F(SpriteTest, HitTestsSeeEveryChangeToTheTexturePixels)
{
    std::shared_ptr<TTexture> picture = TTexture::Get("user:rgba300x200.png");
    ASSERT_TRUE(picture);
    std::shared_ptr<TSprite> sprite = TSprite::Create(0, picture);
    sprite->params = TDrawParams(TVec2(0, 0), 1.0f, 1.0f, kDrawPivot);
    std::shared_ptr<TTexture> white = Solid(0xFFFFFFFFu);
    std::shared_ptr<TSprite> stamp = TSprite::Create(0, white);
    stamp->params = TDrawParams(TVec2(280, 40), 1.0f, 1.0f, kDrawPivot);
    const struct {
        const char* how;
        TPoint point;
        std::function<void()> change;
    } cases[] = {
        {"lock", TPoint(250, 10), [&] {
             uint32_t* pixels = nullptr;
             int pitch = 0;
             ASSERT_TRUE(picture->Lock(pixels, pitch));
             pixels[10 * pitch + 250] = 0xFFFFFFFFu;
             picture->Unlock();
         }},
        {"blit", TPoint(261, 21), [&] { white->Blit(260, 20, nullptr, picture); }},
        {"fill", TPoint(271, 31), [&] { renderer->FillRect(TRect(270, 30, 274, 34), TColor(1, 1, 1, 1), picture); }},
        {"render target", TPoint(281, 41), [&] {
             ASSERT_TRUE(renderer->BeginRenderTarget(picture, kRenderTargetKeepAlpha));
             {
                 TBegin2dScope scope;
                 stamp->Draw(TDrawParams(), 0);
             }
             renderer->EndRenderTarget();
         }},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(sprite->HitTest(c.point, 1, TDrawParams(), 0)) << c.how;
        c.change();
        EXPECT_TRUE(sprite->HitTestRenderTarget(c.point, 1, TDrawParams(), 0)) << c.how;
        EXPECT_TRUE(sprite->HitTest(c.point, 1, TDrawParams(), 0)) << c.how;
    }
}

TEST_F(SpriteTest, LiveCountIsPublishedAndReturnsToZero)
{
    {
        std::shared_ptr<TSprite> a = TSprite::Create(0), b = TSprite::Create(0, Solid(0xFFFFFFFFu));
        a->AddChild(b);
        EXPECT_EQ(GetConfig("current_sprite_count"), TString("2"));
        b->params.flags = kDrawPivot;
        EXPECT_TRUE(b->HitTestRenderTarget(TPoint(1, 1), 255, TDrawParams(), 0));
        EXPECT_FALSE(b->HitTestRenderTarget(TPoint(5, 1), 1, TDrawParams(), 0));
    }
    EXPECT_EQ(GetConfig("current_sprite_count"), TString("0"));
    EXPECT_EQ(TSprite::GetLiveCount(), 0);
}

}  // namespace
