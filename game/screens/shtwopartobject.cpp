/*
 * Extends the shop object with a second sprite that follows the first's look and colour. Two
 * static picture tables feed the counters and the trees. Each piece has one picture before buying
 * and one after, and the after picture serves both the preview and bought looks.
 */
#include "game/screens/shtwopartobject.h"

#include "engine/graphics/sprite.h"
#include "game/app/spriteholder.h"

namespace {

const TSHTwoPartObject::TPictures kCounterPictures = {
    {"restaurants/%d/interior/counter1", "restaurants/%d/interior/upg_counter1"},
    {"restaurants/%d/interior/counter2", "restaurants/%d/interior/upg_counter2"},
};

// The trees' first piece uses a shared stub path, with no restaurant number, for its unbought
// look.
const TSHTwoPartObject::TPictures kTreePictures = {
    {"shop/common/stub", "restaurants/%d/interior/upgrade01"},
    {"shop/common/stub", "restaurants/%d/interior/tree_shadows"},
};

}  // namespace

TSHTwoPartObject::TSHTwoPartObject(int upgradeIndex, const TPictures& pictures)
    : TSHShopObject(upgradeIndex), mPictures(pictures), mSprite2(TSprite::Create(0))
{
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->AddSprite(mSprite2);
}

TSHTwoPartObject::~TSHTwoPartObject()
{
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->RemoveSprite(mSprite2);
}

void TSHTwoPartObject::SetLayer(int layer)
{
    // The argument goes only to the first sprite; the second always takes mLayer2 from the shop
    // file.
    mSprite2->SetLayer(mLayer2);
    TSHShopObject::SetLayer(layer);
}

void TSHTwoPartObject::SetPosition(const TVec2* position)
{
    mSprite2->params.transform[2] = TVec3(mPosition2.x, mPosition2.y, 1.0f);
    TSHShopObject::SetPosition(position);
}

void TSHTwoPartObject::SetState(int state)
{
    // This check must come before the base call, which updates mState and would make every state
    // look unchanged.
    if (state != mState && state >= kStateOld && state <= kStateBought)
        mSprite2->SetTexture(mTextures2[state]);
    TSHShopObject::SetState(state);
}

// The bought look is the preview's.
void TSHTwoPartObject::Load()
{
    for (int state = kStateOld; state <= kStateBought; ++state) {
        // Old uses picture 0, while preview and bought both use picture 1.
        int look = state == kStateOld ? 0 : 1;
        mTextures[state] = ShopTexture(mPictures.first[look]);
        mTextures2[state] = ShopTexture(mPictures.second[look]);
    }
    TXmlNode* element = FindElement();
    // These are read before LoadPlacement, whose virtual SetPosition and SetLayer calls apply
    // mPosition2 and mLayer2 to the second sprite.
    mPosition2 = TVec2(ShopFloat(element, "pos_x2"), ShopFloat(element, "pos_y2"));
    mLayer2 = ShopInt(element, "layer2");
    LoadPlacement(element);
}

void TSHTwoPartObject::SetColor(float r, float g, float b, float a)
{
    TSHShopObject::SetColor(r, g, b, a);
    mSprite2->params.color = TColor(r, g, b, a);
}

TSHCounters::TSHCounters(int upgradeIndex) : TSHTwoPartObject(upgradeIndex, kCounterPictures) {}

TSHTrees::TSHTrees(int upgradeIndex) : TSHTwoPartObject(upgradeIndex, kTreePictures) {}
