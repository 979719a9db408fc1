#include "engine/ui/xsellwindow.h"

#include "engine/files/xmlnode.h"
#include "engine/script/binding.h"
#include "engine/script/script.h"
#include "engine/ui/text.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowmanagerplatform.h"
#include "engine/ui/windowscriptlink.h"

namespace {

constexpr char kDataFile[] = "xsell/xsell.xml";
constexpr int kNumbered = 8; // the layout numbers its descriptions and buttons 1 to 8
constexpr const char* kXSellFunctions[] = {"SetupXSell", "LaunchGameLink"};

// The state of the script that runs the window manager's screens, where the layout calls us.
lua_State* ScriptState()
{
    TWindowManager* manager = GetWindowManager();
    auto* script = manager ? dynamic_cast<TScript*>(manager->GetScript()) : nullptr;
    return script ? script->GetState() : nullptr;
}

TString Numbered(const char* name, int number) { return TString::Format("%s%d", name, number); }

TText* TextChild(TWindow& window, const TString& name)
{
    TWindow* child = window.FindChild(name);
    return child && child->IsKindOf(TText::ClassId()) ? static_cast<TText*>(child) : nullptr;
}

} // namespace

TXSellWindow::TXSellWindow()
{
    if (lua_State* state = ScriptState()) {
        BindMember(state, kXSellFunctions[0], this, &TXSellWindow::SetupXSell);
        BindMember(state, kXSellFunctions[1], this, &TXSellWindow::LaunchGameLink);
    }
}

// The functions are bound to this object: a script calling them later must find nil, not us.
TXSellWindow::~TXSellWindow()
{
    lua_State* state = ScriptState();
    if (!state)
        return;
    for (const char* name : kXSellFunctions) {
        lua_pushstring(state, name);
        lua_pushnil(state);
        lua_settable(state, LUA_GLOBALSINDEX);
    }
}

void TXSellWindow::SetupXSell()
{
    TXmlNode document;
    document.ParseFile(kDataFile);
    TXmlNode* root = document.FindChild("xsell");
    int games = root ? ReadGames(*root) : 0;
    for (int number = games + 1; number <= kNumbered; ++number) {
        HideChild(Numbered("descrip", number));
        HideChild(Numbered("xsellbutton", number));
    }
    for (int number = 1; number <= kGames; ++number)
        CentreOnCorner(Numbered("xsellbutton", number));
    for (const char* name : {"sitelogo", "korvanelogo", "gamesite"})
        CentreOnCorner(name);
}

int TXSellWindow::ReadGames(TXmlNode& root)
{
    int games = 0;
    TString name;
    TXmlNode* child = nullptr;
    root.ResetChildIterator();
    while (root.NextChild(name, child)) {
        if (name == "gameinfo" && games < kGames)
            ReadGame(*child, ++games);
    }
    if (TXmlNode* site = root.FindChild("sitelink"))
        mLinks[kGames] = site->GetAttribute("link");
    else
        HideChild("gamesite");
    if (TXmlNode* centre = root.FindChild("centertext")) {
        if (auto* text = TextChild(*this, "centertext1"))
            text->SetLabel(centre->GetAttribute("text1"));
        if (auto* text = TextChild(*this, "centertext2"))
            text->SetLabel(centre->GetAttribute("text2"));
    }
    return games;
}

void TXSellWindow::ReadGame(TXmlNode& game, int number)
{
    if (auto* text = TextChild(*this, Numbered("descrip", number))) {
        TString label = game.GetAttribute("description");
        TString linkText = game.GetAttribute("linktext");
        if (!linkText.IsEmpty())
            label += " <u><font color=\"003cff\"><a id='" + Numbered("xsellbutton", number) + "'>" +
                     linkText + "</a></font></u>";
        text->SetLabel(label);
    }
    mLinks[number - 1] = game.GetAttribute("link");
}

void TXSellWindow::HideChild(const TString& name)
{
    if (TWindow* child = FindChild(name))
        child->SetFlags(child->GetFlags() & ~kWindowShown);
}

void TXSellWindow::CentreOnCorner(const TString& name)
{
    TWindow* child = FindChild(name);
    if (!child)
        return;
    const TRect& rect = child->GetRect();
    child->SetPosition(rect.left - (rect.right - rect.left) / 2, rect.top - (rect.bottom - rect.top) / 2);
}

void TXSellWindow::LaunchGameLink(int index)
{
    TWindowManager* manager = GetWindowManager();
    if (index < 0 || index > kGames || !manager || !manager->GetPlatform())
        return;
    const TString& link = index == 0 ? mLinks[kGames] : mLinks[index - 1];
    if (!link.IsEmpty())
        manager->GetPlatform()->OpenURL(link);
}
