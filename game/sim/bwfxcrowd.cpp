/*
 * Keeps the single studio audience, built on the first Get from the crowd config. The config gives
 * the chances that chains, the goal and the expert score make spectators react, the x band over
 * which hats fly, and one spectator per seat for the audience size. Each public reaction checks
 * IsStudio first, then sets the current chance and asks every spectator to react. LaunchHats sets
 * how many hats are owed and lets spectators throw them, while the hats report throws and landings
 * back through the two counters. Applause sound names are built from the audience size and a
 * strength.
 */
#include "game/sim/bwfxcrowd.h"

#include <algorithm>

#include "engine/files/xmlnode.h"
#include "engine/platform/platform.h"
#include "game/app/audiomanager.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"
#include "game/sim/bwfxhumanofcrowd.h"

namespace {

TBWFXCrowd* gCrowd = nullptr;

constexpr uint32_t kStudio = 5;
constexpr int kLongestChain = 6;
constexpr int kMostHatsInTheAir = 6;  // a hat may still be thrown while this many fly

void PlayCrowdSound(const TString& name)
{
    if (TAudioManager* audio = TAudioManager::Get())
        audio->PlaySound(name);
}

}  // namespace

TBWFXCrowd::TBWFXCrowd()
{
    TPlatform* platform = GetPlatform();
    mRandom.Seed(platform ? platform->GetRandom() : 0);
}

TBWFXCrowd::~TBWFXCrowd()
{
    // Destroy deletes through gCrowd, so clearing it here is what lets the next Get build anew.
    if (gCrowd == this)
        gCrowd = nullptr;
}

TBWFXCrowd* TBWFXCrowd::Get()
{
    if (!gCrowd) {
        gCrowd = new TBWFXCrowd;
        gCrowd->Load();
    }
    return gCrowd;
}

void TBWFXCrowd::Destroy()
{
    delete gCrowd;
}

bool TBWFXCrowd::IsStudio()
{
    TUserData* data = TUserData::Get();
    return data && data->mRestaurant == kStudio;
}

int TBWFXCrowd::AudienceSize()
{
    TUserData* data = TUserData::Get();
    const uint32_t level = data ? data->mRestaurantLevel : 1;
    // e.g. level 6 gives 2. Without user data the level counts as 1, a small audience.
    return level <= 4 ? 1 : (level <= 8 ? 2 : 3);
}

TString TBWFXCrowd::ApplauseSound(int strength)
{
    // e.g. a medium audience at strength 3 gives "applause23.ogg".
    return TString::Format("audio/sfx/game/applause%d%d.ogg", AudienceSize(), strength);
}

TString TBWFXCrowd::ChainApplauseSound(int chain)
{
    // e.g. a chain of 4 gives strength 2, a chain of 6 strength 3.
    return ApplauseSound(chain <= 3 ? 1 : (chain <= 5 ? 2 : 3));
}

// The spectators are built here rather than in the constructor: each asks the audience for its
// chances, which needs the audience in place.
void TBWFXCrowd::Load()
{
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* crowd = FindRoot(resources ? resources->GetXml("config/5/crowd.xml") : nullptr, "crowd");
    if (!crowd)
        return;
    for (int chain = 2; chain <= kLongestChain; ++chain)
        mChainChances[chain - 2] = crowd->GetAttribute(TString::Format("combo%d", chain).CStr()).ToFloat();
    mGoalChance = crowd->GetAttribute("goal").ToFloat();
    mExpertChance = crowd->GetAttribute("expert").ToFloat();
    static const char* const kSizes[] = {"small", "medium", "large"};
    if (TXmlNode* size = crowd->FindChild(kSizes[AudienceSize() - 1]))
        SeatSpectators(size);
}

void TBWFXCrowd::SeatSpectators(TXmlNode* size)
{
    mHatMinX = size->GetAttribute("hat_min_x").ToFloat();
    mHatMaxX = size->GetAttribute("hat_max_x").ToFloat();
    TString name;
    TXmlNode* seat = nullptr;
    size->ResetChildIterator();
    // Every child of the size node is a seat, whatever its tag. The pointer is not kept here; the
    // spectators are reached later through their class's ForEach.
    while (size->NextChild(name, seat)) {
        const TVec2 position(seat->GetAttribute("x").ToFloat(), seat->GetAttribute("y").ToFloat());
        new TBWFXHumanOfCrowd(position, seat->GetAttribute("type").ToInt());
    }
}

void TBWFXCrowd::React(float chance)
{
    mCurrentChance = chance;
    TBWFXHumanOfCrowd::ForEach([](TBWFXHumanOfCrowd* human) { human->React(); });
}

void TBWFXCrowd::ReactToChain(int chain)
{
    // e.g. a chain of 9 is clamped to 6 and reads index 4.
    if (IsStudio())
        React(mChainChances[std::clamp(chain, 2, kLongestChain) - 2]);
}

void TBWFXCrowd::ReactToGoal()
{
    if (IsStudio())
        React(mGoalChance);
}

void TBWFXCrowd::ReactToExpert()
{
    if (IsStudio())
        React(mExpertChance);
}

// Passes over the spectators until the hats are thrown or a pass throws none: only applauding
// spectators throw, each with an even chance.
void TBWFXCrowd::LaunchHats(int count)
{
    if (!IsStudio())
        return;
    mHatsToThrow = count;
    // Each pass lets every spectator try one throw, so 7 owed hats may need several passes.
    while (mHatsToThrow >= 1) {
        const int before = mHatsToThrow;
        TBWFXHumanOfCrowd::ForEach([](TBWFXHumanOfCrowd* human) { human->ThrowHat(); });
        if (mHatsToThrow == before)
            break;
    }
}

void TBWFXCrowd::PlayChainApplause(int chain)
{
    if (IsStudio())
        PlayCrowdSound(ChainApplauseSound(chain));
}

void TBWFXCrowd::PlayBigApplause()
{
    if (IsStudio())
        PlayCrowdSound(ApplauseSound(3));
}

float TBWFXCrowd::ReactChance(float x) const
{
    // e.g. a chance of 0.5 becomes 0.55 inside the band and 0.35 outside it.
    return mCurrentChance * (x >= mHatMinX && x <= mHatMaxX ? 1.1f : 0.7f);
}

bool TBWFXCrowd::CanThrowHat() const
{
    return mHatsToThrow > 0 && mHatsInTheAir <= kMostHatsInTheAir;
}

void TBWFXCrowd::OnHatThrown()
{
    --mHatsToThrow;
    ++mHatsInTheAir;
}

void TBWFXCrowd::OnHatLanded()
{
    --mHatsInTheAir;
}

// Keeps the hats over the audience: one that would land beyond an edge of the band goes up or
// back toward it instead.
int TBWFXCrowd::HatDirection(float landingX, int direction)
{
    // For draws in [0, 1), twice the draw truncates to 0 or 1 here and to -1 or 0 below.
    if (landingX <= mHatMinX)
        return static_cast<int>(2.0 * mRandom.NextReal53());
    if (landingX >= mHatMaxX)
        return static_cast<int>(2.0 * mRandom.NextReal53()) - 1;
    return direction;
}
