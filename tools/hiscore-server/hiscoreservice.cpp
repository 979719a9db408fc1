/*
 * Answers hiscore requests from parsed query parameters: Answer dispatches on "action" to the
 * table list, a score table, a score submission or a medals submission, each producing an XML body
 * under a hiscore root and setting the HTTP status. Submissions arrive encrypted and are decrypted
 * with mCipher, built from the key given to the constructor, before parsing. Scores are kept per
 * type in mScores, best first; the constructor loads them from the store file and each accepted
 * score submission writes them back. Accounts and medal counts are kept in memory only.
 */
#include "tools/hiscore-server/hiscoreservice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/files/xmlnode.h"

namespace {

// The one table Tables offers.
constexpr const char* kTableId = "all";
constexpr const char* kTableName = "All time";
// The most rows Scores returns, whatever numScores asks.
constexpr size_t kMaxRows = 500;

std::string Answer(TXmlNode& inner)
{
    TString text = TString("<?xml version=\"1.0\"?>\n<hiscore>\n") + inner.ToString() + "</hiscore>\n";
    return text.CStr();
}

std::string Failure(const char* element, const std::string& text)
{
    // The text is escaped because it becomes element content.
    TString escaped;
    XmlEscape(escaped, text.c_str());
    return std::string("<?xml version=\"1.0\"?>\n<hiscore><") + element + ">" + escaped.CStr() + "</" + element + "></hiscore>\n";
}

std::string Param(const THiscoreService::TParams& params, const char* name)
{
    auto found = params.find(name);
    return found == params.end() ? std::string() : found->second;
}

std::string Attr(TXmlNode* node, const char* name)
{
    return node->GetAttribute(name).CStr();
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 folds ASCII capitals to lower case, so 'F' (0x46) becomes 'f' (0x66) and
    // gives 15; characters outside a to f give -1.
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

std::string UrlDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a '%' followed by two hex digits is decoded, as "%4A" gives 4*16+10 = 74, the
        // letter J; any other '%' is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

THiscoreService::TParams ParseQuery(const std::string& query)
{
    THiscoreService::TParams params;
    std::stringstream pairs(query);
    std::string pair;
    // A pair without '=' is dropped; when a name repeats, the later value replaces the earlier
    // one.
    while (std::getline(pairs, pair, '&')) {
        size_t equals = pair.find('=');
        if (equals != std::string::npos)
            params[UrlDecode(pair.substr(0, equals))] = UrlDecode(pair.substr(equals + 1));
    }
    return params;
}

THiscoreService::THiscoreService(const char* key, std::string storeFile) : mCipher(key), mStoreFile(std::move(storeFile))
{
    // Loading here means the stored scores are in place before the first request.
    Load();
}

std::string THiscoreService::Answer(const TParams& params, int& status)
{
    // Only an unknown action or an unreadable submitted document sets 400; other refusals, such as
    // a missing type, answer 200 with an error body.
    status = 200;
    std::string action = Param(params, "action");
    if (action == "tables")
        return Tables();
    if (action == "get")
        return Scores(params);
    if (action == "submit")
        return Submit(params, status);
    if (action == "medals")
        return Medals(params, status);
    status = 400;
    return Failure("protocolError", "Unknown action: " + action);
}

std::string THiscoreService::Tables()
{
    TXmlNode tables("tables");
    TXmlNode* table = tables.AddChild("table");
    table->SetAttribute("table", kTableId);
    table->SetAttribute("name", kTableName);
    return ::Answer(tables);
}

std::string THiscoreService::Scores(const TParams& params)
{
    std::string type = Param(params, "type");
    if (type.empty())
        return Failure("protocolError", "Missing required parameter: type");
    int asked = std::atoi(Param(params, "numScores").c_str());
    // A missing, zero or negative numScores gives kMaxRows; 20 gives 20, 900 gives 500.
    size_t limit = asked > 0 ? std::min(static_cast<size_t>(asked), kMaxRows) : kMaxRows;
    std::string user = Param(params, "username");
    TXmlNode scores("scores");
    // operator[] creates an empty table for a type not seen before, which a later Save writes out
    // as an empty scores element.
    const std::vector<TEntry>& entries = mScores[type];
    bool ownFound = false;
    int rank = 0;
    for (size_t i = 0; i < entries.size() && i < limit; ++i) {
        const TEntry& entry = entries[i];
        // Equal scores share a rank: scores 90, 90, 70 get ranks 1, 1, 3.
        rank = i > 0 && entries[i - 1].score == entry.score ? rank : static_cast<int>(i + 1);
        TXmlNode* row = scores.AddChild("score");
        row->SetAttributeInt("rank", rank);
        row->SetAttributeInt("score", entry.score);
        row->SetAttribute("name", entry.name.c_str());
        row->SetAttribute("data", entry.data.c_str());
        row->SetAttribute("serverData", entry.serverData.c_str());
        row->SetAttribute("ver", entry.version.c_str());
        row->SetAttribute("guid", entry.guid.c_str());
        row->SetAttribute("anonymous", entry.anonymous ? "true" : "false");
        // Only the first non-anonymous row whose name equals the username is marked as the
        // account.
        if (!ownFound && !user.empty() && !entry.anonymous && entry.name == user) {
            row->SetAttribute("account", "true");
            ownFound = true;
        }
    }
    return ::Answer(scores);
}

std::string THiscoreService::Authenticate(const std::string& name, const std::string& password)
{
    if (name.empty())
        return Failure("message", "hiscore.error.invalidUsernameOrPassword");
    // try_emplace stores the password only when the name is new, so the first password used for a
    // name becomes its password and later requests must match it.
    auto [account, added] = mAccounts.try_emplace(name, password);
    return account->second == password ? std::string() : Failure("message", "hiscore.error.invalidUsernameOrPassword");
}

std::string THiscoreService::Submit(const TParams& params, int& status)
{
    TXmlNode document;
    TString plain = mCipher.DecryptString(Param(params, "score").c_str());
    document.ParseString(plain.CStr(), plain.Length());
    TXmlNode* score = document.FindChild("score");
    if (!score) {
        status = 400;
        return Failure("protocolError", "The score document does not read");
    }
    // Fields fill in declaration order, so the score element's text becomes serverData.
    TEntry entry{Attr(score, "name"), Attr(score, "data"), score->GetText().CStr(), Attr(score, "ver"), Attr(score, "guid")};
    entry.score = score->GetAttribute("score").ToInt();
    std::string type = Attr(score, "type"), password = Attr(score, "password");
    if (type.empty())
        return Failure("protocolError", "Missing required parameter: type");
    // An empty password makes the entry anonymous and skips authentication.
    entry.anonymous = password.empty();
    if (!entry.anonymous) {
        std::string refused = Authenticate(entry.name, password);
        if (!refused.empty())
            return refused;
    }
    std::vector<TEntry>& entries = mScores[type];
    // Any earlier entry with the same guid is removed first, so a resubmission replaces it rather
    // than adding a row.
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const TEntry& e) { return e.guid == entry.guid; }),
        entries.end());
    // The new entry goes before the first strictly lower score, after any equal ones: into 90, 80,
    // 80, 70 a new 80 goes at index 3, rank 4.
    auto place = std::find_if(entries.begin(), entries.end(), [&](const TEntry& e) { return e.score < entry.score; });
    int rank = static_cast<int>(place - entries.begin()) + 1;
    entries.insert(place, entry);
    Save();
    TXmlNode answer("score");
    answer.SetAttributeInt("rank", rank);
    answer.SetAttributeInt("score", entry.score);
    return ::Answer(answer);
}

std::string THiscoreService::Medals(const TParams& params, int& status)
{
    TXmlNode document;
    TString plain = mCipher.DecryptString(Param(params, "medals").c_str());
    document.ParseString(plain.CStr(), plain.Length());
    TXmlNode* medals = document.FindChild("medals");
    if (!medals) {
        status = 400;
        return Failure("protocolError", "The medals document does not read");
    }
    std::string name = Attr(medals, "name");
    std::string refused = Authenticate(name, Attr(medals, "password"));
    if (!refused.empty())
        return refused;
    TString child;
    TXmlNode* node = nullptr;
    medals->ResetChildIterator();
    while (medals->NextChild(child, node))
        mMedalCounts[name] += child == "medal" ? 1 : 0;
    TXmlNode answer("medals");
    answer.SetAttributeInt("count", mMedalCounts[name]);
    return ::Answer(answer);
}

void THiscoreService::Load()
{
    if (mStoreFile.empty())
        return;
    // A missing or unreadable file gives empty text, and when no store element is found nothing is
    // loaded.
    std::ifstream file(mStoreFile, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TXmlNode document;
    document.ParseString(text.c_str(), static_cast<int>(text.size()));
    TXmlNode* store = document.FindChild("store");
    TString name;
    TXmlNode* table = nullptr;
    // The child iterator is reset only when a store element exists.
    for (store ? store->ResetChildIterator() : void(); store && store->NextChild(name, table);) {
        // Tables with the same type attribute are merged into one list.
        std::vector<TEntry>& entries = mScores[Attr(table, "type")];
        TString rowName;
        TXmlNode* row = nullptr;
        table->ResetChildIterator();
        while (table->NextChild(rowName, row)) {
            TEntry entry{Attr(row, "name"), Attr(row, "data"), Attr(row, "serverData"), Attr(row, "ver"), Attr(row, "guid")};
            entry.score = row->GetAttribute("score").ToInt();
            // Any value other than "false", including a missing attribute, counts as anonymous.
            entry.anonymous = Attr(row, "anonymous") != "false";
            entries.push_back(entry);
        }
        // stable_sort restores best-first order while keeping the file's order among equal scores.
        std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.score > b.score; });
    }
}

void THiscoreService::Save()
{
    if (mStoreFile.empty())
        return;
    TXmlNode store("store");
    // std::map iterates by key, so tables are written sorted by type.
    for (const auto& [type, entries] : mScores) {
        TXmlNode* table = store.AddChild("scores");
        table->SetAttribute("type", type.c_str());
        for (const TEntry& entry : entries) {
            TXmlNode* row = table->AddChild("row");
            row->SetAttribute("name", entry.name.c_str());
            row->SetAttribute("data", entry.data.c_str());
            row->SetAttribute("serverData", entry.serverData.c_str());
            row->SetAttribute("ver", entry.version.c_str());
            row->SetAttribute("guid", entry.guid.c_str());
            row->SetAttributeInt("score", entry.score);
            row->SetAttribute("anonymous", entry.anonymous ? "true" : "false");
        }
    }
    // The whole store is written to a ".new" file first and renamed over the store only after the
    // write succeeds.
    std::string temp = mStoreFile + ".new";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file << store.ToString().CStr();
        // On a failed write the old store stays as it was, and the ".new" file is left where it
        // is.
        if (!file.flush()) {
            std::fprintf(stderr, "hiscore-server: cannot write %s\n", temp.c_str());
            return;
        }
    }
    std::rename(temp.c_str(), mStoreFile.c_str());
}
