/*
 * Keeps a queue of label and argument pairs, drops exact duplicates, and shows at most one notice
 * per call of ShowPendingNotice. Each call first gathers the profile and hiscore file notices. It
 * opens the front notice through the notice script only while the window script is suspended and
 * no notice window is already on top; the label and argument reach the script as globals.
 */
#include "game/app/notices.h"

#include <deque>
#include <utility>

#include "engine/data/prefs.h"
#include "engine/net/qxhiscores.h"
#include "engine/platform/platform.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/uiscript/windowscript.h"
#include "game/app/userprofilemanager.h"

namespace {

constexpr char kNoticeWindow[] = "notice";  // the name scripts/notice.lua gives its modal window

std::deque<std::pair<TString, TString>>& Pending()
{
    // A function-local static, so the queue is built on first use whatever the order of static
    // initialisation.
    static std::deque<std::pair<TString, TString>> pending;
    return pending;
}

void CollectFileNotices()
{
    TUserProfileManager* profiles = TUserProfileManager::Get();
    if (!profiles)
        return;
    if (profiles->GetPrefs()->TakeUnreadNotice())
        PostNotice("notice_profileunread", profiles->GetPrefs()->KeptFileName());
    // Both flags are taken before the test, so each is cleared and one failure notice covers
    // either file or both.
    bool prefsFailed = profiles->GetPrefs()->TakeSaveFailedNotice();
    bool hiscoresFailed = profiles->GetHiscores()->TakeSaveFailedNotice();
    if (prefsFailed || hiscoresFailed)
        PostNotice("notice_savefailed");
}

}  // namespace

void PostNotice(const TString& label, const TString& argument)
{
    std::pair<TString, TString> notice(label, argument);
    for (const auto& waiting : Pending()) {
        if (waiting == notice)
            return;
    }
    Pending().push_back(notice);
}

void ShowPendingNotice(TPlatform& platform)
{
    CollectFileNotices();
    TWindowScript* script = platform.GetWindowScript();
    TWindowManager* manager = platform.GetWindowManager();
    TModalWindow* top = manager->GetTopModal();
    if (Pending().empty() || !script->IsSuspended() || (top && top->GetName() == kNoticeWindow))
        return;
    // Copied out before the pop, because pop_front destroys the front element.
    auto [label, argument] = Pending().front();
    Pending().pop_front();
    // Handed over as globals, so nothing from outside is ever read as script text.
    script->SetGlobal("gNoticeLabel", label);
    script->SetGlobal("gNoticeArgument", argument);
    manager->RunLuaInWindow(top, "DoModal('scripts/notice.lua')");
}

void ClearNotices()
{
    Pending().clear();
}
