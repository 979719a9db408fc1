/*
 * Builds the dish on a customer's plate from item codes and animates eating it. PutItem compares
 * the shown code with the offered one to clear, show a single item, or add a part on its own
 * layer, and stores the running sum as the plate's item code. ShowPart sets each layer's texture
 * and adds its frames to the count of eat steps. StartEating spreads the eat time over that count,
 * and Update then calls EatStep once per interval until the count reaches zero.
 */
#include "game/sim/bwplate.h"

#include "engine/graphics/animatedsprite.h"
#include "game/app/resourcemanager.h"
#include "game/sim/bwfxsprite.h"
#include "game/sim/itemcodes.h"

namespace {

// The codes the table's plate can show.
constexpr int kCodes[] = {2, 10, 11, 100, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000};

}  // namespace

TBWPlate::TBWPlate()
{
    // Init must run first, because Clear hides the layer sprites that Init creates.
    Init();
    Clear();
    mItem = TItemInfo();
    for (const auto& layer : mLayers)
        AddToSpriteHolder(layer);
}

TBWPlate::~TBWPlate()
{
    for (const auto& layer : mLayers)
        RemoveFromSpriteHolder(layer);
    mTextures.clear();
}

void TBWPlate::Init()
{
    const itemcode::TLayout layout = itemcode::ReadLayout(itemcode::ItemsElement(), 0.5f);
    for (int k = 0; k < kLayerCount; ++k) {
        mLayerOffsets[k] = layout.offsets[k];
        mLayerLayerOffsets[k] = layout.layerOffsets[k];
    }
    TResourceManager* resources = TResourceManager::Get();
    for (int code : kCodes) {
        // A code whose texture cannot be loaded gets no entry, and ShowPart clears the plate when
        // asked to show it.
        auto texture = resources ? resources->GetTextureCopy(itemcode::TextureName(code, true)) : nullptr;
        if (texture)
            mTextures[code] = texture;
    }
    for (auto& layer : mLayers) {
        layer = TAnimatedSprite::Create(0);
        layer->SetVisible(false);
        layer->params.transform.Scale(0.5f);
    }
}

bool TBWPlate::PutItem(int code, bool withPlate)
{
    const int shown = mItem.code;
    int result = code;
    if (code == itemcode::kNothing)
        Clear();
    else if (shown == itemcode::kNothing && code >= 2 && code <= itemcode::kPlate)
        ShowPart(code, 0);
    else if ((shown == itemcode::kNothing || shown > itemcode::kPlate) && code > itemcode::kPlate) {
        if (!AddPart(code, withPlate, result))
            return false;
    } else {
        return false;
    }
    // On a clear the result stays the nothing code, so the stored item resets as well.
    mItem = TItemInfo{0, false, result};
    return true;
}

// A code that is not one of the eight parts (a whole dish, say) is refused like a taken kind.
bool TBWPlate::AddPart(int code, bool withPlate, int& result)
{
    const int layer = itemcode::PartLayer(code);
    if (layer == 0)
        return false;
    mKeepPlate = true;
    const int unit = itemcode::kLayerUnits[layer];
    int dish = mItem.code;
    // Each kind has its own decimal place in the dish code. With a unit of 1000, a dish of 1100
    // leaves 1100 % 10000 = 1100, which is at least 1000, so that kind is taken. A dish of 100
    // leaves 100, and the part goes on.
    if (dish % (10 * unit) >= unit)
        return false;
    if (dish == itemcode::kNothing && withPlate) {
        ShowPart(itemcode::kPlate, 0);
        dish = itemcode::kPlate;
    }
    ShowPart(code, layer);
    result = dish + code;
    return true;
}

void TBWPlate::ShowPart(int code, int layer)
{
    auto found = mTextures.find(code);
    if (found == mTextures.end()) {
        Clear();
        return;
    }
    TAnimatedSprite& sprite = *mLayers[layer];
    sprite.Die();
    sprite.SetTexture(found->second);
    sprite.SetVisible(true);
    sprite.SetCurrentFrame(0);
    // Only parts add eat steps; the plate layer itself is never counted.
    if (code != itemcode::kPlate)
        mFramesLeft += sprite.GetFrameCount();
}

void TBWPlate::StartEating(float eatTime)
{
    mStepInterval = eatTime - 0.1f;
    // With 10 frames left and an eat time of 5.1, each step lasts 0.5. With one frame or none, the
    // whole 5.0 goes to a single step.
    if (mFramesLeft > 1)
        mStepInterval /= static_cast<float>(mFramesLeft);
    mStepCountdown = mStepInterval;
}

void TBWPlate::Update(float dt)
{
    if (!mEating)
        return;
    mStepCountdown -= dt;
    if (mStepCountdown > 0)
        return;
    // The overshoot lengthens the next step: a slow frame slows the meal rather than skipping
    // a frame of it.
    mStepCountdown = mStepInterval - mStepCountdown;
    --mFramesLeft;
    EatStep();
    if (mFramesLeft <= 0)
        mEating = false;
}

// Only the first visible layer changes: it shows its next frame, or goes once its last is shown.
void TBWPlate::EatStep()
{
    // A layer of n frames takes n steps, n - 1 advances and one hide, which matches the frame
    // count ShowPart added. Once any part has been added, layer 0 is skipped, so the plate stays.
    for (int k = mKeepPlate ? 1 : 0; k < kLayerCount; ++k) {
        TAnimatedSprite& sprite = *mLayers[k];
        if (!sprite.IsVisible())
            continue;
        if (sprite.GetCurrentFrame() < sprite.GetFrameCount() - 1)
            sprite.SetCurrentFrame(sprite.GetCurrentFrame() + 1);
        else
            sprite.SetVisible(false);
        return;
    }
}

void TBWPlate::Clear()
{
    for (const auto& layer : mLayers)
        layer->SetVisible(false);
    mFramesLeft = 0;
    mEating = false;
}

void TBWPlate::SetPosition(const TVec2& position)
{
    TBWGameObject::SetPosition(position);
    for (int k = 0; k < kLayerCount; ++k)
        mLayers[k]->params.transform[2] = TVec3(position + mLayerOffsets[k], 1.0f);
}

void TBWPlate::SetLayer(int layer)
{
    for (int k = 0; k < kLayerCount; ++k)
        mLayers[k]->SetLayer(layer + mLayerLayerOffsets[k]);
    TBWGameObject::SetLayer(layer);
}
