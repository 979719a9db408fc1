#include "engine/net/hiscorefile.h"

#include <cstring>

#include "engine/base/cipher.h"
#include "engine/files/xmlnode.h"
#include "engine/files/xmlprobe.h"
#include "engine/system/log.h"

namespace {

constexpr int kCipherBlock = 8;
// The file's elements go two levels deep: a "row" in a "score", a "medal" in "medals".
constexpr int kDeepestElement = 2;
// How many of each a file may hold: far more than the game ever keeps (a table per game mode, an
// account and a medal list per player), so more is damage or a crafted file.
constexpr size_t kMaxTables = 64;
constexpr size_t kMaxAccounts = 1024;
constexpr size_t kMaxMedalLists = 1024;
// Nine medals, each at most once per game mode, are 36.
constexpr size_t kMaxMedals = 64;
// The longest text whose sealed file the reader still takes: the text and its zero byte, padded
// to whole cipher blocks, and the check block fill at most kMaxHiscoreFileSize, a whole number of
// blocks.
constexpr int kMaxText = kMaxHiscoreFileSize - kCipherBlock - 1;

// The text is read only when it is plain XML (a compressed container would inflate far past the
// file's size limit) nested no deeper than the file's own elements.
bool IsHiscoreText(const char* text, int length)
{
    if (IsZxml(text, static_cast<size_t>(length))) {
        Log("HiScores: hiscore.dat holds compressed text; ignoring saved score data.\n");
        return false;
    }
    TXmlProbe probe;
    probe.ParseString(text, length);
    if (probe.Deepest() > kDeepestElement) {
        Log("HiScores: hiscore.dat nests elements %d deep, deeper than a hiscore file does; ignoring saved score data.\n",
            probe.Deepest());
        return false;
    }
    return true;
}

void SetIfPresent(TXmlNode* node, const char* name, const TString& value)
{
    if (!value.IsEmpty())
        node->SetAttribute(name, value.CStr());
}

// The file's text in one buffer: TString::Append doubles its room as it grows, and the end is
// kept here, so no element appended measures or copies the text before it again. An element
// that would take the text past kMaxText is left out, so no file is written that the reader
// would refuse.
class TFileText {
public:
    bool Add(const TString& part)
    {
        if (mEnd + part.Length() > kMaxText) {
            ++mLeftOut;
            return false;
        }
        mEnd = mText.Append(mEnd, part.CStr(), part.Length());
        return true;
    }
    const char* CStr() const { return mText.CStr(); }
    int Length() const { return mEnd; }
    int LeftOut() const { return mLeftOut; }

private:
    TString mText;
    int mEnd = 0;
    int mLeftOut = 0;
};

// Appends each record's element in the order of its map; a record left out is taken out of the
// map too, so what is kept is what the file holds.
template <typename TMap, typename TElement>
void AddEach(TMap& map, TFileText& text, TElement element)
{
    for (auto it = map.begin(); it != map.end();) {
        if (text.Add(element(it->first, it->second)))
            ++it;
        else
            it = map.erase(it);
    }
}

TString AccountElement(const TString& player, const THiscoreAccount& account)
{
    TXmlNode user("user");
    user.SetAttribute("player", player.CStr());
    user.SetAttribute("name", account.name.CStr());
    user.SetAttribute("pass", account.pass.CStr());
    return user.ToString();
}

TString TableElement(const TString&, const TScoreTable& table)
{
    TXmlNode score("score");
    score.SetAttribute("name", table.GetName().CStr());
    for (const TScoreRow& row : table.Rows()) {
        TXmlNode* child = score.AddChild("row");
        child->SetAttributeInt("rank", row.rank);
        child->SetAttributeInt("score", row.score);
        child->SetAttributeInt("submit", row.submitted ? 1 : 0);
        SetIfPresent(child, "guid", row.guid);
        SetIfPresent(child, "name", row.name);
        SetIfPresent(child, "gameData", row.gameData);
        SetIfPresent(child, "serverData", row.serverData);
        SetIfPresent(child, "version", row.version);
    }
    return score.ToString();
}

TString MedalsElement(const TString& player, const std::vector<THiscoreMedal>& list)
{
    TXmlNode medals("medals");
    medals.SetAttribute("user", player.CStr());
    for (const THiscoreMedal& medal : list) {
        TXmlNode* child = medals.AddChild("medal");
        child->SetAttribute("medalname", medal.medalName.CStr());
        child->SetAttribute("type", medal.per.CStr());
        child->SetAttribute("mode", medal.mode.CStr());
        child->SetAttribute("gameData", medal.gameData.CStr());
        child->SetAttributeInt("submit", medal.submitted ? 1 : 0);
    }
    return medals.ToString();
}

// The file's text: the accounts, the tables and the medal lists, each in the order of its key.
// Returns how many records were left out (and taken out of `data`) to keep it within kMaxText.
int WriteText(THiscoreData& data, TFileText& text)
{
    text.Add("<?xml version=\"1.0\"?>\n");
    AddEach(data.accounts, text, AccountElement);
    AddEach(data.tables, text, TableElement);
    AddEach(data.medals, text, MedalsElement);
    return text.LeftOut();
}

std::vector<uint8_t> Encipher(TCipher& cipher, const void* data, int length)
{
    std::vector<uint8_t> out(static_cast<size_t>(cipher.Encrypt(data, length, nullptr, 0, false)));
    cipher.Encrypt(data, length, out.data(), static_cast<int>(out.size()), false);
    return out;
}

// Whether a map may take `key`: one it holds already, or a new one below the cap.
template <typename TMap>
bool HasRoom(const TMap& map, const TString& key, size_t cap)
{
    return map.size() < cap || map.count(key) > 0;
}

bool ReadAccount(TXmlNode* node, THiscoreData& data)
{
    TString player = node->GetAttribute("player");
    if (!HasRoom(data.accounts, player, kMaxAccounts))
        return false;
    data.accounts[player] = THiscoreAccount{player, node->GetAttribute("name"), node->GetAttribute("pass")};
    return true;
}

bool ReadTable(TXmlNode* node, THiscoreData& data)
{
    TScoreTable table(node->GetAttribute("name"));
    TString name;
    TXmlNode* child = nullptr;
    node->ResetChildIterator();
    while (node->NextChild(name, child)) {
        if (name != "row")
            continue;
        TScoreRow row;
        row.rank = child->GetAttribute("rank").ToInt();
        row.score = child->GetAttribute("score").ToInt();
        row.submitted = child->GetAttribute("submit").ToInt() > 0;
        row.guid = child->GetAttribute("guid");
        row.name = child->GetAttribute("name");
        row.gameData = child->GetAttribute("gameData");
        row.serverData = child->GetAttribute("serverData");
        row.version = child->GetAttribute("version");
        table.Rows().push_back(row);
    }
    if (table.GetRowCount() == 0)
        return true;
    if (!HasRoom(data.tables, table.GetName(), kMaxTables))
        return false;
    table.Trim();
    data.tables[table.GetName()] = std::move(table);
    return true;
}

bool ReadMedals(TXmlNode* node, THiscoreData& data)
{
    TString user = node->GetAttribute("user");
    if (user.IsEmpty())
        return true;
    if (!HasRoom(data.medals, user, kMaxMedalLists))
        return false;
    std::vector<THiscoreMedal>& list = data.medals[user];
    list.clear();
    TString name;
    TXmlNode* child = nullptr;
    node->ResetChildIterator();
    while (node->NextChild(name, child)) {
        if (name != "medal")
            continue;
        if (list.size() == kMaxMedals)
            return false;
        list.push_back({child->GetAttribute("medalname"), child->GetAttribute("type"), child->GetAttribute("mode"),
            child->GetAttribute("gameData"), child->GetAttribute("submit").ToInt() > 0});
    }
    return true;
}

// False, logged, when the text holds more than a file may; what lies within the caps is read.
bool ReadText(const char* text, int length, THiscoreData& data)
{
    TXmlNode document;
    document.ParseString(text, length);
    TString name;
    TXmlNode* node = nullptr;
    bool whole = true;
    document.ResetChildIterator();
    while (document.NextChild(name, node)) {
        if (name == "user")
            whole = ReadAccount(node, data) && whole;
        else if (name == "score")
            whole = ReadTable(node, data) && whole;
        else if (name == "medals")
            whole = ReadMedals(node, data) && whole;
    }
    if (!whole) {
        Log("HiScores: hiscore.dat holds more than %zu tables, %zu accounts, %zu medal lists or %zu medals in a list; "
            "only those were read.\n", kMaxTables, kMaxAccounts, kMaxMedalLists, kMaxMedals);
    }
    // What was read must go back into a file the reader takes again: what would not fit is left.
    TFileText written;
    if (int leftOut = WriteText(data, written)) {
        Log("HiScores: hiscore.dat holds more than a hiscore file of %d bytes can hold once written; %d of its "
            "records were left out.\n", kMaxHiscoreFileSize, leftOut);
        whole = false;
    }
    return whole;
}

}  // namespace

uint32_t HiscoreChecksum(int length, const uint8_t* bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < length; ++i)
        value ^= static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
    return value;
}

std::vector<uint8_t> SealHiscoreFile(THiscoreData& data, TCipher& cipher)
{
    TFileText text;
    if (int leftOut = WriteText(data, text)) {
        Log("HiScores: %d records would take hiscore.dat past the %d bytes a hiscore file may hold; they are left "
            "out.\n", leftOut, kMaxHiscoreFileSize);
    }
    return SealHiscoreText(text.CStr(), text.Length() + 1, cipher);
}

std::vector<uint8_t> SealHiscoreText(const void* text, int length, TCipher& cipher)
{
    std::vector<uint8_t> file = Encipher(cipher, text, length);
    uint32_t check = HiscoreChecksum(static_cast<int>(file.size()), file.data());
    uint8_t word[4];
    for (int i = 0; i < 4; ++i)
        word[i] = static_cast<uint8_t>(check >> (8 * i));
    std::vector<uint8_t> tail = Encipher(cipher, word, 4);
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

bool OpenHiscoreFile(const uint8_t* bytes, size_t size, TCipher& cipher, THiscoreData& data)
{
    data = THiscoreData();
    if (size <= kCipherBlock || size > INT32_MAX)
        return false;
    int bodyLength = static_cast<int>(size) - kCipherBlock;
    uint8_t tail[kCipherBlock];
    std::memcpy(tail, bytes + bodyLength, kCipherBlock);
    cipher.DecryptBlock(tail);
    uint32_t stored = tail[0] | tail[1] << 8 | tail[2] << 16 | static_cast<uint32_t>(tail[3]) << 24;
    if (stored != HiscoreChecksum(bodyLength, bytes)) {
        Log("HiScores: Checksum did not match! Ignoring saved score data.\n");
        return false;
    }
    std::vector<char> body(static_cast<size_t>(cipher.Decrypt(bytes, bodyLength, nullptr, 0, false)));
    if (body.empty())
        return true;
    cipher.Decrypt(bytes, bodyLength, body.data(), static_cast<int>(body.size()), false);
    // The key ships with the game, so the text may be crafted: it ends at its zero byte or at the
    // end of the body, whichever comes first.
    int length = static_cast<int>(strnlen(body.data(), body.size()));
    if (!IsHiscoreText(body.data(), length))
        return false;
    return ReadText(body.data(), length, data);
}
