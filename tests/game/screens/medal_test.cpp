/*
 * Checks that the medals window, built from script in a fresh modal window, finds each medal's
 * text and picture by name and shows or hides the picture according to the profile's medal flags.
 */
#include "game/screens/medal.h"

#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/game/screens/menustest.h"

namespace {

using menustest::MenusTest;

// Three earned medals show at full strength; the others are faint with their pictures hidden. A
// medal without children, or with children of another class, is skipped; a flag other than 1
// does not count.
TEST_F(MenusTest, MedalsShowWhatThePlayerEarned)
{
    // A user is created first, as in the other menu tests, before the profile's medal flags are
    // written.
    TUserProfileManager::Get()->CreateNewUser("Ann");
    for (int k : {1, 4, 9})
        Data().mMedals[k] = 1;
    // Medal 2 gets flag 2 rather than 1, so its text is still found but its picture stays hidden.
    Data().mMedals[2] = 2;
    // Going by the assertions, medal 1 is the completed pair, 2 the expert pair, 3 the totalscore
    // pair whose classes are swapped, and 9 superservice, which has only a picture; medal 5 has no
    // windows here at all.
    ASSERT_TRUE(Open("MakeDialog{ MedalsWindow{ name = 'medals', x = 0, y = 0, w = 800, h = 600,"
                     " Text{ name = 'brasswick_completed', x = 0, y = 0, w = 100, h = 20, label = 'a' },"
                     " Bitmap{ name = 'brasswick_completed_pic', x = 100, y = 0, image = 'medals/medal' },"
                     " Text{ name = 'brasswick_expert', x = 0, y = 30, w = 100, h = 20, label = 'b' },"
                     " Bitmap{ name = 'brasswick_expert_pic', x = 100, y = 30, image = 'medals/medal' },"
                     " Window{ name = 'brasswick_totalscore', x = 0, y = 60, w = 10, h = 10 },"
                     " Text{ name = 'brasswick_totalscore_pic', x = 0, y = 60, w = 10, h = 10 },"
                     " Text{ name = 'brasswick_zib', x = 0, y = 90, w = 100, h = 20, label = 'd' },"
                     " Bitmap{ name = 'brasswick_zib_pic', x = 100, y = 90, image = 'medals/medal' },"
                     " Bitmap{ name = 'brasswick_superservice_pic', x = 100, y = 120, image = 'medals/medal' },"
                     "} }"));
    TMedal* medals = Find<TMedal>("medals");
    ASSERT_NE(medals, nullptr);
    EXPECT_NE(medals->GetMedalText(1), nullptr);
    EXPECT_TRUE(Shown("brasswick_completed_pic"));
    EXPECT_NE(medals->GetMedalText(2), nullptr);
    EXPECT_FALSE(Shown("brasswick_expert_pic"));
    // Both totalscore windows exist but with swapped classes, so neither the text nor the picture
    // lookup returns them.
    EXPECT_EQ(medals->GetMedalText(3), nullptr);
    EXPECT_EQ(medals->GetMedalPicture(3), nullptr);
    EXPECT_EQ(medals->GetMedalText(5), nullptr);
    // A medal with a picture and no text still gets its picture, shown because mMedals[9] is 1.
    EXPECT_NE(medals->GetMedalPicture(9), nullptr);
    EXPECT_TRUE(Shown("brasswick_superservice_pic"));
}

}  // namespace
