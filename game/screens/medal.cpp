/*
 * Applies the player's medals to the medals screen once, after its children exist. For each medal
 * whose configured name is not empty, it finds the text child of that name and the picture child
 * "<name>_pic", fades the text of an unearned medal and hides its picture.
 */
#include "game/screens/medal.h"

#include "engine/system/settings.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/app/userdata.h"
#include "game/screens/menuwindows.h"

namespace {

constexpr float kFaintAlpha = 0.1f;

// Only a stored value of exactly 1 counts as earned. With no user data, every medal reads as
// unearned.
bool IsEarned(int k)
{
    TUserData* data = TUserData::Get();
    return data && data->mMedals[k] == 1;
}

}  // namespace

void TMedal::PostInit(const TWindowStyle& style)
{
    TWindow::PostInit(style);
    // Medals are numbered from 1, so medal k is stored at index k - 1.
    for (int k = 1; k <= kMedals; ++k) {
        TString name = GetConfig(TString::Format("qxgamemedalname%d", k), TString());
        if (name.Length() == 0)
            continue;  // an unnamed medal would match any unnamed child
        float alpha = IsEarned(k) ? 1.0f : kFaintAlpha;
        mTexts[k - 1] = FindChildOf<TText>(this, name);
        if (mTexts[k - 1])
            mTexts[k - 1]->SetAlpha(alpha);
        mPictures[k - 1] = FindChildOf<TImage>(this, name + "_pic");
        if (mPictures[k - 1] && alpha < 1.0f)
            ShowWindow(mPictures[k - 1], false);
    }
}
