/*
 * Handles the trash bin: Interact empties the hands, counts what was lost and charges it through
 * the score system, and SetItem moves the bin's picture on by one frame per throw, playing its
 * animation once the frames run out.
 */
#include "game/sim/bwtrashst.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedsprite.h"
#include "game/sim/bwscoresys.h"
#include "game/sim/itemcodes.h"
#include "game/sim/kitchenparts.h"

namespace {

// Thrown on their own, leaving the other hand alone. Burnt codes 20 and 23 are not among them:
// they go only with everything else.
bool IsWaste(int code)
{
    return code == itemcode::kDirtyPlate || code == 18 || code == 19 || code == 21 || code == 22;
}

}  // namespace

TBWTrashSt::TBWTrashSt() : TBWSpriteSt(0)
{
    Init();
    HoldSprite();
}

// The bin's picture keeps the sprite's own clock: its frames change only by throws.
void TBWTrashSt::Init()
{
    TXmlNode* element = kitchen::ConfigElement("config/%d/o_trashbin.xml", "trashbin");
    ReadPointerOffsets(element);
    ReadPolygon(element ? element->FindChild("bbox") : nullptr, mPolygon);
    mSprite = TAnimatedSprite::Create(0);
    mSprite->SetTexture(kitchen::TextureCopy("restaurants/common/objects/trashbin/trashbin"));
    kitchen::PlaceObject(*this, element);
}

bool TBWTrashSt::SetItem(TItemInfo)
{
    // E.g. with 4 frames, a throw on frame 3 finds no frame 4 and plays DoAnim instead.
    const int next = mSprite->GetCurrentFrame() + 1;
    if (next < mSprite->GetFrameCount()) {
        mSprite->SetCurrentFrame(next);
    } else {
        mSprite->Stop();
        mSprite->Play("DoAnim");
    }
    return true;
}

bool TBWTrashSt::Interact(TItemInfo* hand1, TItemInfo* hand2, bool testOnly)
{
    // The codes are kept before the hands are cleared, so the lost items can be counted
    // afterwards.
    const int codes[2] = {hand1->code, hand2->code};
    TItemInfo* hands[2] = {hand1, hand2};
    bool thrown = false;
    for (TItemInfo* hand : hands) {
        if (IsWaste(hand->code)) {
            *hand = TItemInfo();
            thrown = true;
        }
    }
    // Without waste both hands are emptied; if both already held nothing there was nothing to
    // throw.
    if (!thrown) {
        *hand1 = TItemInfo();
        *hand2 = TItemInfo();
        if (codes[0] == itemcode::kNothing && codes[1] == itemcode::kNothing)
            return false;
    }
    if (testOnly)
        return true;
    kitchen::PlaySound("audio/sfx/game/zib_throw_out.ogg");
    SetItem(TItemInfo());
    int count = 0;
    for (int k = 0; k < 2; ++k)
        count += hands[k]->code != codes[k] && codes[k] != itemcode::kDirtyPlate;
    // A count of 0 makes OnTrash show and charge nothing.
    if (TBWScoreSys* score = TBWScoreSys::Get())
        score->OnTrash(GetPosition(), count);
    return true;
}
