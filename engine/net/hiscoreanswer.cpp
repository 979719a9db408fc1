#include "engine/net/hiscoreanswer.h"

#include <cstring>

#include "engine/system/log.h"

namespace {

// The service's answers go three levels deep: "hiscore", a list, its entries; the longest, a
// score table, holds 500 entries. An answer past either limit is refused as it is read, at once,
// so however it was made its reading costs the frame no more than the limits allow.
constexpr TXmlLimits kAnswerLimits{3, 2048};

}  // namespace

// The length keeps a compressed container within the bytes that came; an answer past the limits
// is read as one that does not parse.
THiscoreAnswer::THiscoreAnswer(const char* text)
{
    text = text ? text : "";
    if (mDocument.ParseString(text, static_cast<int>(std::strlen(text)), kAnswerLimits))
        mRoot = mDocument.FindChild("hiscore");
}

bool THiscoreAnswer::Check(TString& message)
{
    message = TString();
    if (!mRoot) {
        Log("HiScore XML parsing error!\n");
        return false;
    }
    if (TXmlNode* user = mRoot->FindChild("message")) {
        message = user->GetText();
        Log("HiScore User Message: %s\n", LogEscape(message.CStr()).CStr());
        return false;
    }
    if (TXmlNode* error = mRoot->FindChild("protocolError")) {
        Log("HiScore Protocol Error: %s\n", LogEscape(error->GetText().CStr()).CStr());
        return false;
    }
    return true;
}

bool THiscoreAnswer::ReadTables(TString& message, std::vector<THiscoreTableInfo>& tables)
{
    tables.clear();
    TXmlNode* list = Check(message) ? mRoot->FindChild("tables") : nullptr;
    if (!list)
        return false;
    TString name;
    TXmlNode* child = nullptr;
    list->ResetChildIterator();
    while (list->NextChild(name, child)) {
        if (name == "table")
            tables.push_back({child->GetAttribute("table"), child->GetAttribute("name")});
    }
    return true;
}

bool THiscoreAnswer::ReadScores(TString& message, TScoreTable& result, int& ownRow)
{
    result.Rows().clear();
    ownRow = -1;
    if (!Check(message))
        return false;
    TXmlNode* scores = mRoot->FindChild("scores");
    if (!scores) {
        Log("HiScores parsed incorrectly\n");
        return false;
    }
    TString name;
    TXmlNode* child = nullptr;
    scores->ResetChildIterator();
    while (scores->NextChild(name, child) && result.GetRowCount() < TScoreTable::kMaxRows) {
        if (name != "score")
            continue;
        if (ownRow < 0 && child->GetAttribute("account") == "true")
            ownRow = result.GetRowCount();
        TScoreRow row;
        row.name = child->GetAttribute("name");
        row.gameData = child->GetAttribute("data");
        row.serverData = child->GetAttribute("serverData");
        row.version = child->GetAttribute("ver");
        row.guid = child->GetAttribute("guid");
        row.anonymous = child->GetAttribute("anonymous") == "true";
        row.score = child->GetAttribute("score").ToInt();
        row.rank = child->GetAttribute("rank").ToInt();
        result.Rows().push_back(row);
    }
    return true;
}

bool THiscoreAnswer::ReadSubmission(TString& message, bool& medals, bool& score)
{
    if (!Check(message))
        return false;
    medals = mRoot->FindChild("medals") != nullptr;
    score = mRoot->FindChild("score") != nullptr;
    return true;
}
