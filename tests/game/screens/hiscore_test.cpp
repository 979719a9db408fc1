/*
 * Tests the hiscore screen as its Lua script builds it inside the menus test harness. Each test
 * points a fresh profile manager at a hiscore server, opens the screen, presses its buttons by
 * sending messages, and runs frames until network waits end. The server is a real service process,
 * a fault server that answers with planned replies, or an empty address. Checks read label texts
 * and the visibility of named children, and the fixture's destructor blanks the settings the tests
 * write.
 */
#include "game/screens/hiscore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/graphics/markupstate.h"
#include "engine/net/qxhiscores.h"
#include "engine/system/settings.h"
#include "engine/ui/message.h"
#include "engine/ui/text.h"
#include "game/app/userprofilemanager.h"
#include "game/screens/hiscoresubmit.h"
#include "tests/engine/net/loopback.h"
#include "tests/game/screens/menustest.h"

namespace {

// A player name that looks like a link, which the screen must show escaped rather than act on as
// markup.
constexpr char kLinkName[] = "<a id=back>Ann</a>";

class HiscoreScreenTest : public menustest::MenusTest {
protected:
    ~HiscoreScreenTest() override
    {
        // Blanked so a server or page address set by one test never reaches the next.
        for (const char* name : {"hiscoreserver", "privacyurl", "homeurl"})
            SetSetting(name, "");
    }

    // A profile manager whose hiscore client talks to `address`, with one player.
    TQxHiscores& PointAt(const std::string& address, const char* player)
    {
        // The setting is written between Destroy and Create so the new manager's hiscore client is
        // built with this address.
        TUserProfileManager::Destroy();
        SetSetting("hiscoreserver", address.c_str());
        TUserProfileManager::Create();
        TUserProfileManager::Get()->CreateNewUser(player);
        // The reference belongs to the manager and is left dangling by the next PointAt, which
        // destroys it.
        return *TUserProfileManager::Get()->GetHiscores();
    }
    THiscore* OpenScreen()
    {
        OpenFile("scripts/hiscore.lua");
        return Find<THiscore>("hiscore");
    }
    void Press(THiscore* screen, const char* name)
    {
        // The message goes straight to OnMessage without running a frame, so results that need the
        // network appear only after Settle.
        TMessage message(kButtonPress, name, screen);
        screen->OnMessage(&message);
    }
    // Frames until the screen leaves its waiting states (and any dialog has closed).
    void Settle(THiscore* screen)
    {
        // At most 1000 frames with 2 ms sleeps; it returns quietly on timeout, so callers assert
        // the state afterwards.
        for (int i = 0; i < 1000; ++i) {
            bool waiting = screen->GetState() == THiscore::kWaitTables || screen->GetState() == THiscore::kWaitScores;
            // The screen's own modal back on top means any submit or error dialog has closed.
            if (!waiting && manager.GetTopModal() == screen->GetModal())
                return;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::string Label(const char* name)
    {
        TText* text = Find<TText>(name);
        // A lookup that finds nothing shows up in the failed expectation instead of crashing.
        return text ? text->GetLabel().CStr() : "(missing)";
    }
};

// Rows are named p1 upward with falling scores; for example, two rows give p1 999 rank 1 and p2
// 998 rank 2.
std::string ScoresAnswer(int rows)
{
    std::string body = "<hiscore><scores>";
    for (int i = 1; i <= rows; ++i)
        body += "<score name=\"p" + std::to_string(i) + "\" score=\"" + std::to_string(1000 - i) + "\" rank=\"" +
            std::to_string(i) + "\"/>";
    return body + "</scores></hiscore>";
}

nettest::TFaultServer::TPlan Reply(const std::string& body)
{
    // A plan that answers with status 200 and this body.
    return {nettest::TFaultServer::kReply, 200, body, 0};
}

// The local table, the submit dialog and the online table through the hiscore service; a name
// holding markup shows as text, and one holding a line break reaches the dialog whole.
TEST_F(HiscoreScreenTest, SubmitsThroughTheServiceAndShowsTheOnlineTable)
{
    // If the process fails to start, Url is empty and Error holds the reason.
    nettest::THiscoreServerProcess service("Zb7qLw2KfR9x");
    ASSERT_FALSE(service.Url().empty()) << service.Error();
    TQxHiscores& hiscores = PointAt(service.Url(), kLinkName);
    // One score stored locally, so the local table has a row and the submit button shows.
    hiscores.SubmitScore(900, true);
    THiscore* screen = OpenScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetState(), THiscore::kLocal);
    EXPECT_EQ(Label("name1"), EscapeMarkup(kLinkName).CStr());
    EXPECT_EQ(Label("score1"), "900");
    EXPECT_EQ(Label("1"), "1.");
    EXPECT_TRUE(Shown("eligible"));
    EXPECT_TRUE(Shown("submit"));

    // A line break, a quote and a backslash check that the dialog's name field receives the name
    // unchanged.
    TUserProfileManager::Get()->ChangeCurrentUserName("Ann\nO'Neil\\");
    Press(screen, "submit");
    ASSERT_NE(dynamic_cast<THiscoreSubmit*>(manager.GetTopModal()), nullptr);
    EXPECT_EQ(Label("nameedit"), "Ann\nO'Neil\\");
    // Calls the dialog script's send function directly, with a name and no account.
    ASSERT_TRUE(Run("SubmitToServer('Ann', '', '', false)"));
    Settle(screen);
    ASSERT_EQ(screen->GetState(), THiscore::kOnline) << Label("error");
    EXPECT_TRUE(Shown("congratulations"));
    EXPECT_FALSE(Shown("yourrankglobalinfo"));
    EXPECT_EQ(Label("category"), "All time");
    EXPECT_EQ(Label("score1"), "900");

    Press(screen, "viewlocal");
    EXPECT_EQ(screen->GetState(), THiscore::kLocal);
    EXPECT_FALSE(Shown("eligible"));  // the score went online
}

// Texts of the service are never read as markup, and the category list wraps both ways.
TEST_F(HiscoreScreenTest, ServiceTextsStayTextAndCategoriesWrap)
{
    nettest::TFaultServer server;
    // The replies serve, in turn, the table list, the first table's scores, the scores after each
    // of the first two category presses, and a message that puts the screen in its error state.
    server.Plan(Reply("<hiscore><tables><table table=\"t1\" name=\"&lt;a id=back&gt;Day&lt;/a&gt;\"/>"
                      "<table table=\"t2\" name=\"Week\"/></tables></hiscore>"));
    server.Plan(Reply("<hiscore><scores><score name=\"&lt;a id=back&gt;x&lt;/a&gt;\" score=\"5\" rank=\"1\"/>"
                      "</scores></hiscore>"));
    server.Plan(Reply(ScoresAnswer(2)));
    server.Plan(Reply(ScoresAnswer(2)));
    server.Plan(Reply("<hiscore><message>&lt;b&gt;down</message></hiscore>"));
    PointAt(server.Url(), "Ann");
    THiscore* screen = OpenScreen();
    ASSERT_NE(screen, nullptr);
    Press(screen, "view");
    Settle(screen);
    ASSERT_EQ(screen->GetState(), THiscore::kOnline) << Label("error");
    // The XML entities decode to text that looks like markup, which must be escaped again for
    // display.
    EXPECT_EQ(Label("category"), EscapeMarkup("<a id=back>Day</a>").CStr());
    EXPECT_EQ(Label("name1"), EscapeMarkup("<a id=back>x</a>").CStr());

    Press(screen, "categoryleft");
    // With two tables, left from 0 wraps to 1 and right from 1 wraps back to 0.
    EXPECT_EQ(screen->GetCategory(), 1);
    Settle(screen);
    Press(screen, "categoryright");
    EXPECT_EQ(screen->GetCategory(), 0);
    Settle(screen);
    // This press loads table 1 again, which takes the message reply planned last.
    Press(screen, "categoryright");
    Settle(screen);
    ASSERT_EQ(screen->GetState(), THiscore::kError);
    EXPECT_EQ(Label("error"), EscapeMarkup("<b>down").CStr());
}

// Scrolling stops with five rows left; short tables never scroll.
TEST_F(HiscoreScreenTest, ScrollingKeepsTheLastRowsInView)
{
    struct TCase {
        int rows;
        int scrolls;
        int firstRow;
        bool up;
    } const cases[] = {{23, 2, 18, true}, {23, 1, 10, true}, {4, 1, 0, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.rows);
        nettest::TFaultServer server;
        server.Plan(Reply("<hiscore><tables><table table=\"t1\" name=\"All\"/></tables></hiscore>"));
        server.Plan(Reply(ScoresAnswer(c.rows)));
        PointAt(server.Url(), "Ann");
        THiscore* screen = OpenScreen();
        ASSERT_NE(screen, nullptr);
        Press(screen, "view");
        Settle(screen);
        ASSERT_EQ(screen->GetState(), THiscore::kOnline);
        for (int i = 0; i < c.scrolls; ++i)
            Press(screen, "scrolldown");
        EXPECT_EQ(screen->GetFirstRow(), c.firstRow);
        EXPECT_EQ(Shown("scrollup"), c.up);
        EXPECT_EQ(Shown("scrolldown"), c.firstRow + THiscore::kRows < c.rows);
        EXPECT_EQ(Label("1"), std::to_string(c.firstRow + 1) + ".");
        // The rows on screen are what remains of the table or kRows, whichever is smaller; for
        // example, 23 rows from row 18 leave 5.
        int shown = c.rows - c.firstRow < THiscore::kRows ? c.rows - c.firstRow : THiscore::kRows;
        EXPECT_TRUE(Shown(("name" + std::to_string(shown)).c_str()));
        if (shown < THiscore::kRows) {
            EXPECT_FALSE(Shown(("name" + std::to_string(shown + 1)).c_str()));
        }
        // Empties the modal stack so the next case opens its screen fresh.
        while (manager.GetTopModal())
            manager.DoPopModal(manager.GetTopModal()->GetIdString());
    }
}

// The mode switch wraps from story to endless hard; with no unsent score nothing is eligible.
TEST_F(HiscoreScreenTest, ModeWrapsAndNothingIsEligibleWithoutAScore)
{
    // No server is needed: nothing here goes online.
    PointAt("", "Ann");
    THiscore* screen = OpenScreen();
    ASSERT_NE(screen, nullptr);
    Press(screen, "gamemodeleft");
    // Left from mode 0 wraps to the last mode, 3.
    EXPECT_EQ(TUserProfileManager::Get()->GetGameMode(), 3);
    EXPECT_EQ(Label("gamemode"), "Endless: hard");
    EXPECT_FALSE(Shown("eligible"));
    EXPECT_FALSE(Shown("eligibleasterisk"));
    THiscoreSubmit dialog(screen, TUserProfileManager::Get()->GetHiscores());
    // The dialog's prefill script must set the eligible score to zero.
    std::string code = dialog.PrefillCode().CStr();
    EXPECT_NE(code.find("gEligibleScore=0"), std::string::npos) << code;
}

// The dialog's send button needs a name or an account; a name erased with Delete takes it away.
TEST_F(HiscoreScreenTest, ANameErasedWithDeleteHidesTheSendButton)
{
    PointAt("", "Ann").SubmitScore(900, true);
    THiscore* screen = OpenScreen();
    ASSERT_NE(screen, nullptr);
    Press(screen, "submit");
    ASSERT_NE(dynamic_cast<THiscoreSubmit*>(manager.GetTopModal()), nullptr);
    EXPECT_TRUE(Shown("submittoserver"));
    // Three lefts move the caret to the start of "Ann", and three deletes then erase it letter by
    // letter.
    constexpr int kKeyLeft = 0x25, kKeyDelete = 0x2E;
    for (int key : {kKeyLeft, kKeyLeft, kKeyLeft, kKeyDelete, kKeyDelete, kKeyDelete})
        Send(kEventKeyDown, 0, 0, key);
    // One frame lets the dialog update its send button.
    Frame();
    EXPECT_EQ(Label("nameedit"), "");
    EXPECT_FALSE(Shown("submittoserver"));
}

// A web page without an address has no button.
TEST_F(HiscoreScreenTest, PageButtonsShowOnlyWithTheirAddress)
{
    PointAt("", "Ann");
    struct Case {
        const char *privacy, *home;
    };
    // Neither address, only the privacy address, then only the home address.
    for (Case c : {Case{"", ""}, Case{"https://example.org/privacy", ""}, Case{"", "https://example.org/"}}) {
        SetSetting("privacyurl", c.privacy);
        SetSetting("homeurl", c.home);
        ASSERT_NE(OpenScreen(), nullptr);
        EXPECT_EQ(Shown("privacy"), *c.privacy != 0) << c.privacy;
        EXPECT_EQ(Shown("home"), *c.home != 0) << c.home;
        // Pops the screen so the next case builds it again with the new settings.
        manager.DoPopModal(manager.GetTopModal()->GetIdString());
        Frame();
    }
}

// Without a category list the request names no table; an account without medals sends the
// score at once.
TEST_F(HiscoreScreenTest, NoCategoriesAndNoMedalsSendOnlyWhatThereIs)
{
    nettest::TFaultServer server;
    // An empty table list leaves the screen with no category, which stays -1 after the left press.
    server.Plan(Reply("<hiscore><tables/></hiscore>"));
    server.Plan(Reply(ScoresAnswer(1)));
    server.Plan(Reply(ScoresAnswer(1)));
    server.Plan(Reply("<hiscore><submit rank=\"1\"/></hiscore>"));
    TQxHiscores& hiscores = PointAt(server.Url(), "Ann");
    hiscores.SubmitScore(500, true);
    THiscore* screen = OpenScreen();
    ASSERT_NE(screen, nullptr);
    Press(screen, "view");
    Settle(screen);
    Press(screen, "categoryleft");
    EXPECT_EQ(screen->GetCategory(), -1);
    Settle(screen);
    ASSERT_EQ(screen->GetState(), THiscore::kOnline) << Label("error");
    std::vector<std::string> requests = server.Requests();
    // The list of tables, the first scores, and the scores fetched again after the press.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[2].find("action=get"), std::string::npos) << requests[2];
    // With no category, the request leaves out the table parameter.
    EXPECT_EQ(requests[2].find("table="), std::string::npos) << requests[2];

    Press(screen, "viewlocal");
    Press(screen, "submit");
    // An account is given, and the submit request follows without any medal step.
    ASSERT_TRUE(Run("SubmitToServer('Ann', 'acct', 'pw', false)"));
    // Up to 200 frames until the fourth request reaches the server.
    for (int i = 0; i < 200 && server.Requests().size() < 4; ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    requests = server.Requests();
    ASSERT_GE(requests.size(), 4u);
    EXPECT_NE(requests[3].find("action=submit"), std::string::npos) << requests[3];
}

}  // namespace
