/*
 * Implements the hiscore client: local scores per game mode live in an enciphered save file, and
 * each online request is built as HTTP parameters and then either sent over HTTP or handed to a
 * local server module when one loads. TQxHiscoresImpl holds all shared state. A Request or Submit
 * call records the request kind, and Poll, called until it stops returning 1, reads the status and
 * answer from whichever path carried it and dispatches on that kind. The constructor reads the
 * configuration, loads the file, starts the server module, reads "hiscore.xml" and reads the
 * address file last.
 */
#include "engine/net/qxhiscores.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/base/cipher.h"
#include "engine/base/computerid.h"
#include "engine/files/configfile.h"
#include "engine/files/xmlnode.h"
#include "engine/net/hiscoreanswer.h"
#include "engine/net/hiscorefile.h"
#include "engine/net/hiscoresavefile.h"
#include "engine/net/localhiscoreserver.h"
#include "engine/net/passwordprotector.h"
#include "engine/net/simplehttp.h"
#include "engine/os/http.h"
#include "engine/os/process.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"

namespace {

constexpr const char* kFileName = "user:hiscore.dat";
constexpr const char* kSecretFile = "user:hiscore.key";
constexpr const char* kAddressFile = "hiscoreserver.txt";
constexpr const char* kDefaultError = "Unable to connect to server. Please try again later.";
// The address file's first line is cut to this many characters before its line endings are
// stripped.
constexpr int kMaxAddressLength = 511;

// kNoRequest only before the first request; Poll then parses nothing and returns 0 on a finished
// status.
enum TRequestKind { kSubmission = 0, kScoreTable = 1, kTables = 2, kNoRequest = -1 };

// Copies at most size - 1 characters and always terminates: "abcdefghij" into size 4 gives "abc".
// A null buffer or a size of zero or less writes nothing.
void CopyText(const TString& text, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    int count = std::min(text.Length(), size - 1);
    std::memcpy(buffer, text.CStr(), static_cast<size_t>(count));
    buffer[count] = '\0';
}

// A row's score, rank and game data into the optional out arguments; false without a row.
bool CopyRow(const TScoreRow* row, int* score, int* rank, char* dataBuffer, int dataSize)
{
    if (!row)
        return false;
    if (score)
        *score = row->score;
    if (rank)
        *rank = row->rank;
    CopyText(row->gameData, dataBuffer, dataSize);
    return true;
}

// Everything before the last '/': "/a/b/game" gives "/a/b"; a path without '/' gives an empty
// string.
std::string ParentFolder(const std::string& file)
{
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// How a request carrying a password may go to an address: over HTTPS, or over plain HTTP to a
// service of this user on this machine (on the loopback address a port is anyone's who took it
// first, so the far end is checked); -1 when it may not go there at all.
int PasswordSendOptions(const TString& address)
{
    std::string scheme, host;
    if (!os::ParseHttpUrl(address.CStr(), scheme, host))
        return -1;
    if (scheme == "https")
        return TSimpleHttp::kHttpsRedirectsOnly;
    // Plain HTTP to any non-loopback host gives -1, as does an address ParseHttpUrl rejects.
    return os::IsLoopbackHost(host) ? TSimpleHttp::kHttpsRedirectsOnly | TSimpleHttp::kOwnServiceOnly : -1;
}

// Reads base1, base2, … and stops at the first empty value: with qxgamemodename1 and
// qxgamemodename2 set and qxgamemodename3 unset, two names come back, and a gap hides every later
// number.
std::vector<std::string> NumberedSettings(const char* base)
{
    std::vector<std::string> values;
    for (int n = 1;; ++n) {
        TString value = GetConfig(TString::Format("%s%d", base, n));
        if (value.IsEmpty())
            return values;
        values.push_back(value.CStr());
    }
}

// The document with `content` put inside its element in place of the writer's end tag.
TString WithContent(const TString& document, const char* endTag, const TString& content)
{
    // Cuts at the first end tag and appends content plus that tag, so "<a>x</a>" with "y" becomes
    // "<a>xy</a>". Without an end tag, or with empty content, the document comes back unchanged.
    int end = document.Find(endTag);
    if (content.IsEmpty() || end < 0)
        return document;
    return document.Substr(0, end) + content + endTag;
}

}  // namespace

// State of one client. requestKind, answerText, message, serverResult and ownRow describe the last
// request. currentTable points into local.tables, so it is looked up again whenever local is
// reloaded or rewritten.
struct TQxHiscoresImpl {
    TQxHiscoresImpl(const TString& key, bool keepLocal) : keyText(key), cipher(key), keepLocal(keepLocal) {}

    TString gameName;
    TString keyText;
    TString language = "en";
    TString version;
    TString playerName;
    TString modeName;
    int requestKind = kNoRequest;
    TSimpleHttp http;
    std::vector<THiscoreTableInfo> tableList;
    TString serverAddress;
    TString message;
    TString answerText;
    TString onlineUser;
    TScoreTable serverResult;
    // Index of the player's row in serverResult as the answer gave it; -1 when the answer named
    // none.
    int ownRow = -1;
    THiscoreData local;
    // Set by SubmitScoreOnline and read by FinishSubmission to mark rows as sent.
    TScoreTable* currentTable = nullptr;
    // Set when "hiscore.xml" gives a language; SetParameter(kLanguage) is then ignored.
    bool languageFixed = false;
    TString defaultError;
    TCipher cipher;
    bool keepLocal;
    THiscoreSaveFile file{kFileName};
    std::unique_ptr<TLocalHiscoreServer> server;
    THiscoreOptions options;
    TPasswordProtector protector{kSecretFile};

    TScoreTable* FindTable(const TString& mode)
    {
        auto found = local.tables.find(mode);
        return found == local.tables.end() ? nullptr : &found->second;
    }

    // Every request starts here, so the caller's parameters follow lang and ver.
    void Begin()
    {
        http.Begin(serverAddress.CStr(), false);
        http.AddParam("lang", language.CStr());
        http.AddParam("ver", "1.0");
    }

    // Sends the prepared request, unless the address may not have it; a request not sent leaves
    // no request behind, which Poll reports as a failure with the default error text. True when
    // the request went out.
    bool Send(bool carriesPassword)
    {
        // An empty address sends nothing; the caller still records its request kind.
        if (serverAddress.IsEmpty()) {
            Log("HiScores: no hiscore service address is set; the request is not sent");
            return false;
        }
        // Only password-carrying requests are restricted; others go to any address with no extra
        // options.
        int options = carriesPassword ? PasswordSendOptions(serverAddress) : 0;
        if (options < 0) {
            Log("HiScores: a password goes only over HTTPS or to this user's service on this machine; the request is "
                "not sent");
            return false;
        }
        return http.Send(TSimpleHttp::kNoCacheWrite | options) != nullptr;
    }

    void ReadAddressFile()
    {
        // Runs last in the constructor, so a valid first line here replaces the "hiscoreserver"
        // setting.
        std::ifstream file(options.programFolder + "/" + kAddressFile);
        std::string line;
        if (!file || !std::getline(file, line))
            return;
        line = line.substr(0, kMaxAddressLength);
        // getline already drops '\n'; this also removes the '\r' of a CRLF file.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        std::string scheme, host;
        // An unparsable line leaves the configured address in place.
        if (!os::ParseHttpUrl(line, scheme, host)) {
            Log("HiScores: %s names no HTTP or HTTPS address and is ignored", kAddressFile);
            return;
        }
        serverAddress = line.c_str();
    }

    void ReadHiscoreXml()
    {
        // Reset first so a missing file or element leaves no value from an earlier read.
        languageFixed = false;
        defaultError = TString();
        std::unique_ptr<TXmlNode> document = ReadConfigFile("::hiscore.xml");
        TXmlNode* root = document ? document->FindChild("hiscore") : nullptr;
        if (!root)
            return;
        if (TXmlNode* child = root->FindChild("language")) {
            language = child->GetText();
            languageFixed = true;
        }
        if (TXmlNode* child = root->FindChild("defaulterror"))
            defaultError = child->GetText();
    }

    void StartServerModule()
    {
        server = TLocalHiscoreServer::Load(options.programFolder);
        // When the module loads, every request goes to it instead of over HTTP.
        if (!server)
            return;
        // Without a qxgamehandle setting the module reads its own definition file. Otherwise it
        // gets the numbered mode and medal names, and only when at least one mode name exists.
        if (GetConfig("qxgamehandle").IsEmpty()) {
            server->LoadServerDefFile();
            return;
        }
        std::vector<std::string> modes = NumberedSettings("qxgamemodename");
        if (!modes.empty())
            server->SetServerInfo(gameName.CStr(), keyText.CStr(), modes, NumberedSettings("qxgamemedalname"));
    }

    // The player's row in the last score-table answer.
    const TScoreRow* FindPlayerInResult()
    {
        // The answer's own row index is trusted when it lies within the result.
        if (ownRow >= 0 && ownRow < serverResult.GetRowCount())
            return &serverResult.GetRow(ownRow);
        auto account = local.accounts.find(playerName);
        // The name to look for: the remembered online name for this player, else the current
        // online user, else the local player name.
        TString name = account != local.accounts.end() ? account->second.name : !onlineUser.IsEmpty() ? onlineUser : playerName;
        TScoreTable* table = FindTable(modeName);
        if (!table)
            return nullptr;
        for (const TScoreRow& row : serverResult.Rows()) {
            if (row.name != name)
                continue;
            // The walk stops at the first local row scoring below the server row, so a guid match
            // is sought only among local rows scoring at least as much.
            for (const TScoreRow& mine : table->Rows()) {
                if (mine.score < row.score)
                    break;
                if (mine.guid == row.guid)
                    return &row;
            }
        }
        return nullptr;
    }
};

TQxHiscores::TQxHiscores(bool keepLocal) : TQxHiscores(keepLocal, THiscoreOptions()) {}

TQxHiscores::TQxHiscores(bool keepLocal, THiscoreOptions options)
{
    // An empty key is logged but construction goes on with it.
    TString key = GetConfig("encryptionkey");
    if (key.IsEmpty())
        Log("ERROR: No encryption key set before TQxHiscores construction!");
    mImpl = std::make_unique<TQxHiscoresImpl>(key, keepLocal);
    TQxHiscoresImpl& impl = *mImpl;
    impl.options = std::move(options);
    if (!impl.options.newGuid)
        impl.options.newGuid = MakeGuidString;
    if (impl.options.programFolder.empty())
        impl.options.programFolder = ParentFolder(os::GetProgramFile());
    // gameName prefers qxgamehandle and falls back to gamename.
    impl.serverAddress = GetConfig("hiscoreserver");
    impl.gameName = GetConfig("qxgamehandle");
    if (impl.gameName.IsEmpty())
        impl.gameName = GetConfig("gamename");
    impl.version = GetConfig("version");
    // Local scores load before the server module starts and before the address file can replace
    // serverAddress.
    LoadLocalScores();
    impl.StartServerModule();
    impl.ReadHiscoreXml();
    impl.ReadAddressFile();
}

TQxHiscores::~TQxHiscores() = default;

void TQxHiscores::SetParameter(int kind, const TString& value)
{
    if (kind == kLanguage && !mImpl->languageFixed) {
        mImpl->language = value;
    } else if (kind == kPlayerName) {
        mImpl->playerName = value;
        // A new player drops the previous online name, so later score requests no longer ask for
        // it.
        mImpl->onlineUser = TString();
    } else if (kind == kGameMode) {
        mImpl->modeName = value;
    }
}

void TQxHiscores::RequestTables()
{
    TQxHiscoresImpl& impl = *mImpl;
    impl.Begin();
    impl.http.AddParam("action", "tables");
    impl.http.AddParam("game", impl.gameName.CStr());
    if (impl.server)
        impl.server->RequestCategoryInformation(impl.gameName.CStr());
    else
        impl.Send(false);
    impl.requestKind = kTables;
}

int TQxHiscores::GetTableCount()
{
    return static_cast<int>(mImpl->tableList.size());
}

bool TQxHiscores::GetTableName(int index, char* buffer, int size)
{
    if (!buffer || index < 0 || index >= GetTableCount())
        return false;
    CopyText(mImpl->tableList[static_cast<size_t>(index)].name, buffer, size);
    return true;
}

void TQxHiscores::RequestScores(int tableIndex)
{
    TQxHiscoresImpl& impl = *mImpl;
    // An out-of-range index such as -1 leaves out the table parameter and passes null to the
    // module.
    const TString* tableId = tableIndex >= 0 && tableIndex < GetTableCount() ? &impl.tableList[static_cast<size_t>(tableIndex)].tableId : nullptr;
    impl.Begin();
    impl.http.AddParam("action", "get");
    impl.http.AddParam("game", impl.gameName.CStr());
    impl.http.AddParam("type", impl.modeName.CStr());
    if (tableId)
        impl.http.AddParam("table", tableId->CStr());
    impl.http.AddParam("numScores", "500");
    if (!impl.onlineUser.IsEmpty())
        impl.http.AddParam("username", impl.onlineUser.CStr());
    if (impl.server) {
        impl.server->RequestScores(impl.gameName.CStr(), impl.modeName.CStr(), tableId ? tableId->CStr() : nullptr,
            impl.onlineUser.IsEmpty() ? nullptr : impl.onlineUser.CStr());
    } else {
        impl.Send(false);
    }
    impl.requestKind = kScoreTable;
}

bool TQxHiscores::SubmitScoreOnline(const char* name, const char* password, bool remember)
{
    TQxHiscoresImpl& impl = *mImpl;
    impl.currentTable = impl.FindTable(impl.modeName);
    TScoreRow* row = impl.currentTable ? impl.currentTable->FindUnsent(impl.playerName) : nullptr;
    if (!row)
        return false;
    bool hasPassword = password && *password;
    TXmlNode element("score");
    element.SetAttribute("guid", row->guid.CStr());
    if (name && *name)
        element.SetAttribute("name", name);
    if (hasPassword)
        element.SetAttribute("password", password);
    // The online name is kept only when a password goes with it; otherwise it is cleared.
    impl.onlineUser = hasPassword && name ? name : "";
    element.SetAttribute("type", impl.modeName.CStr());
    if (!impl.gameName.IsEmpty())
        element.SetAttribute("game", impl.gameName.CStr());
    element.SetAttributeInt("score", row->score);
    if (!row->gameData.IsEmpty())
        element.SetAttribute("data", row->gameData.CStr());
    if (!row->version.IsEmpty())
        element.SetAttribute("ver", row->version.CStr());
    // The XML declaration plus the score element with the row's server data as its content,
    // enciphered below as a single parameter.
    TString document = WithContent(TString("<?xml version=\"1.0\"?>\n") + element.ToString(), "</score>", row->serverData);
    impl.Begin();
    impl.http.AddParam("game", impl.gameName.CStr());
    impl.http.AddParam("action", "submit");
    impl.http.AddParam("score", impl.cipher.EncryptString(document).CStr());
    // The module path has no send result to check, so it counts as sent.
    bool sent = true;
    if (impl.server) {
        impl.server->SubmitScore(impl.gameName.CStr(), impl.modeName.CStr(), name, password, row->guid.CStr(),
            row->version.CStr(), row->gameData.CStr(), row->score, impl.keyText.CStr(), row->serverData.CStr());
    } else {
        sent = impl.Send(hasPassword);
    }
    impl.requestKind = kSubmission;
    // An account is remembered, or forgotten, for what went out: a request not sent proved nothing.
    if (sent)
        UpdateAccount(name, password, remember);
    // True even when nothing went out; Poll reports that outcome.
    return true;
}

bool TQxHiscores::SubmitMedals(const char* medalItems, const char* name, const char* password, bool remember)
{
    // All three are required, but an empty password is allowed and then goes to any address, since
    // only a non-empty one is restricted.
    if (!medalItems || !name || !password)
        return false;
    TQxHiscoresImpl& impl = *mImpl;
    TXmlNode element("medals");
    element.SetAttribute("name", name);
    element.SetAttribute("password", password);
    if (!impl.gameName.IsEmpty())
        element.SetAttribute("game", impl.gameName.CStr());
    impl.onlineUser = name;
    TString document = WithContent(TString("<?xml version=\"1.0\"?>\n") + element.ToString(), "</medals>", medalItems);
    impl.Begin();
    impl.http.AddParam("game", impl.gameName.CStr());
    impl.http.AddParam("action", "medals");
    impl.http.AddParam("medals", impl.cipher.EncryptString(document).CStr());
    bool sent = true;
    if (impl.server)
        impl.server->SubmitMedals(impl.gameName.CStr(), impl.modeName.CStr(), name, password, medalItems, impl.keyText.CStr());
    else
        sent = impl.Send(*password != '\0');
    impl.requestKind = kSubmission;
    if (sent)
        UpdateAccount(name, password, remember);
    return true;
}

// Accounts are keyed by the local player name, not the online name. The password is stored only
// through the protector, and nothing is written to the file here.
void TQxHiscores::UpdateAccount(const char* name, const char* password, bool remember)
{
    TQxHiscoresImpl& impl = *mImpl;
    if (!remember) {
        impl.local.accounts.erase(impl.playerName);
        return;
    }
    THiscoreAccount& account = impl.local.accounts[impl.playerName];
    account.player = impl.playerName;
    account.name = name ? name : "";
    account.pass = impl.protector.Protect(password ? password : "");
}

int TQxHiscores::Poll(char* errorBuffer, int errorSize, bool* scoreAccepted)
{
    TQxHiscoresImpl& impl = *mImpl;
    int status = impl.server ? impl.server->GetStatus() : impl.http.GetStatus();
    // Status 0 means still running and 1 means finished; any other value is a failure.
    if (status == 0)
        return 1;
    if (status != 1) {
        // A transport failure clears the last message, so Fail falls back to the default error
        // text.
        impl.message = TString();
        return Fail(errorBuffer, errorSize);
    }
    impl.answerText = impl.server ? impl.server->GetContents() : impl.http.GetContents();
    int result = 0;
    if (impl.requestKind == kSubmission)
        result = FinishSubmission(scoreAccepted);
    else if (impl.requestKind == kScoreTable || impl.requestKind == kTables)
        result = ReadServerResult() ? 0 : 2;
    // Only 2 goes through Fail, which fills the error buffer; kNoRequest leaves result at 0.
    return result == 2 ? Fail(errorBuffer, errorSize) : result;
}

bool TQxHiscores::ReadServerResult()
{
    TQxHiscoresImpl& impl = *mImpl;
    THiscoreAnswer answer(impl.answerText.CStr());
    // A tables answer replaces tableList; a score answer fills serverResult and ownRow.
    if (impl.requestKind == kTables)
        return answer.ReadTables(impl.message, impl.tableList);
    if (answer.ReadScores(impl.message, impl.serverResult, impl.ownRow))
        return true;
    // Two known failure causes get their own messages; any other failure keeps the answer's
    // message.
    if (impl.answerText.Find("Missing required parameter: type") >= 0)
        impl.message = "Score request failed because game mode is not valid";
    else if (GetTableCount() < 1)
        impl.message = "Score request failed because no category information has been received yet";
    return false;
}

int TQxHiscores::FinishSubmission(bool* scoreAccepted)
{
    TQxHiscoresImpl& impl = *mImpl;
    THiscoreAnswer answer(impl.answerText.CStr());
    bool medals = false, score = false;
    if (!answer.ReadSubmission(impl.message, medals, score)) {
        // Rejected credentials erase the account remembered for this player.
        if (impl.answerText.Find("hiscore.error.invalidUsernameOrPassword") >= 0)
            impl.local.accounts.erase(impl.playerName);
        return 2;
    }
    // Only a score answer marks the player's rows in the submitted table as sent and writes the
    // file.
    if (!medals && impl.currentTable) {
        impl.currentTable->MarkSubmitted(impl.playerName);
        SaveLocalScores();
    }
    if (scoreAccepted)
        *scoreAccepted = !medals && score;
    return 0;
}

int TQxHiscores::Fail(char* errorBuffer, int errorSize)
{
    TQxHiscoresImpl& impl = *mImpl;
    // Precedence: the answer's message, then the defaulterror from "hiscore.xml", then
    // kDefaultError.
    const TString& text = !impl.message.IsEmpty() ? impl.message : !impl.defaultError.IsEmpty() ? impl.defaultError : TString(kDefaultError);
    CopyText(text, errorBuffer, errorSize);
    return 2;
}

int TQxHiscores::GetScoreCount(bool local)
{
    if (!local)
        return mImpl->serverResult.GetRowCount();
    TScoreTable* table = mImpl->FindTable(mImpl->modeName);
    return table ? table->GetRowCount() : 0;
}

bool TQxHiscores::GetScore(bool local, int index, int* rank, char* nameBuffer, int nameSize, bool* anonymous, int* score,
    char* dataBuffer, int dataSize)
{
    const TScoreTable* table = local ? mImpl->FindTable(mImpl->modeName) : &mImpl->serverResult;
    // Out-of-range indexes return false and leave every out argument untouched; each out argument
    // is optional.
    if (!table || index < 0 || index >= table->GetRowCount())
        return false;
    const TScoreRow& row = table->GetRow(index);
    if (rank)
        *rank = row.rank;
    CopyText(row.name, nameBuffer, nameSize);
    if (anonymous)
        *anonymous = row.anonymous;
    if (score)
        *score = row.score;
    CopyText(row.gameData, dataBuffer, dataSize);
    return true;
}

bool TQxHiscores::GetPlayerScore(int kind, int* score, int* rank, char* dataBuffer, int dataSize)
{
    if (kind == 0)
        return FindPlayerLocalScore(score, rank, dataBuffer, dataSize);
    // Kinds other than 0 and 1 return false.
    return CopyRow(kind == 1 ? mImpl->FindPlayerInResult() : nullptr, score, rank, dataBuffer, dataSize);
}

void TQxHiscores::SubmitScore(int score, bool onePerPlayer, const char* gameData, const char* serverData)
{
    AddLocalScore(score, onePerPlayer, gameData, serverData);
}

void TQxHiscores::AddLocalScore(int score, bool onePerPlayer, const char* gameData, const char* serverData)
{
    TQxHiscoresImpl& impl = *mImpl;
    TScoreRow row;
    row.score = score;
    row.name = impl.playerName;
    row.gameData = gameData ? gameData : "";
    row.serverData = serverData ? serverData : "";
    row.version = impl.version;
    // Every row gets a fresh guid, which FindPlayerInResult later matches against server rows.
    row.guid = impl.options.newGuid();
    // Creates the current mode's table, named after the mode, the first time that mode scores.
    auto found = impl.local.tables.try_emplace(impl.modeName, impl.modeName).first;
    found->second.Add(row, onePerPlayer);
    SaveLocalScores();
}

bool TQxHiscores::FindPlayerLocalScore(int* score, int* rank, char* dataBuffer, int dataSize)
{
    TScoreTable* table = mImpl->FindTable(mImpl->modeName);
    return CopyRow(table ? table->FindUnsent(mImpl->playerName) : nullptr, score, rank, dataBuffer, dataSize);
}

bool TQxHiscores::GetStoredAccount(TString* name, TString* password)
{
    auto found = mImpl->local.accounts.find(mImpl->playerName);
    if (found == mImpl->local.accounts.end())
        return false;
    if (name)
        *name = found->second.name;
    if (password)
        *password = mImpl->protector.Unprotect(found->second.pass);
    return true;
}

void TQxHiscores::LoadLocalScores()
{
    mImpl->file.Load(mImpl->cipher, mImpl->local);
    // Loading replaces the tables, so the old pointer would dangle.
    mImpl->currentTable = nullptr;
}

void TQxHiscores::SaveLocalScores()
{
    TQxHiscoresImpl& impl = *mImpl;
    // Without keepLocal nothing is written and currentTable stays as it was.
    if (!impl.keepLocal)
        return;
    // A table the file had no room for is gone from memory too.
    bool hadTable = impl.currentTable != nullptr;
    TString current = hadTable ? impl.currentTable->GetName() : TString();
    impl.file.Save(SealHiscoreFile(impl.local, impl.cipher));
    // Looked up again by name; it becomes null when the sealed file dropped that table.
    impl.currentTable = hadTable ? impl.FindTable(current) : nullptr;
}

bool TQxHiscores::TakeSaveFailedNotice()
{
    // Passes on the save file's one-time notice that a write failed.
    return mImpl->file.TakeSaveFailedNotice();
}
