#include "engine/base/prefs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/files/file.h"
#include "engine/files/xmlnode.h"
#include "engine/platform/log.h"
#include "engine/platform/settings.h"

namespace {

constexpr uint32_t kMaxChunk = 4u << 20;
constexpr int kMaxRecordIndex = 1024;  // the reader stops at higher indices, so none is ever written

TString Lowered(TString text)
{
    text.ToLower();
    return text;
}

// The text a value or key holds: its bytes up to the first zero.
TString TextOf(const char* bytes, size_t size)
{
    size_t length = std::find(bytes, bytes + size, '\0') - bytes;
    return TString(bytes, static_cast<int>(length));
}

std::string ValueBytes(const TString& text)
{
    return std::string(text.CStr(), static_cast<size_t>(text.Length()) + 1);
}

uint32_t ReadLe32(const std::string& data, size_t at)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data() + at);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

unsigned ReadLe16(const std::string& data, size_t at)
{
    return unsigned(static_cast<unsigned char>(data[at])) | unsigned(static_cast<unsigned char>(data[at + 1])) << 8;
}

void AppendLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i));
}

bool ReadWholeFile(const TString& name, std::string& data)
{
    TFile* file = FileOpen(name.CStr(), kFileRead);
    if (!file)
        return false;
    data.assign(static_cast<size_t>(std::max(FileSize(file), 0)), '\0');
    int read = data.empty() ? 0 : FileRead(file, data.data(), static_cast<int>(data.size()));
    FileClose(file);
    data.resize(static_cast<size_t>(std::max(read, 0)));
    return true;
}

// The file layer writes beside the final name and renames on close; reading the result back is
// the only way to learn that the rename happened.
bool WriteWholeFile(const TString& name, const std::string& data)
{
    TFile* file = FileOpen(name.CStr(), kFileWrite);
    if (!file)
        return false;
    int written = FileWrite(file, data.data(), static_cast<int>(data.size()));
    bool saved = FileClose(file);
    return saved && written == static_cast<int>(data.size());
}

// The check word of the enciphered legacy form: each byte, sign-extended, shifted into one of
// the four byte lanes.
uint32_t LegacyCheckWord(const TString& text)
{
    // The bytes are read directly: the text's length and indexing each measure it anew.
    uint32_t word = 0;
    const char* bytes = text.CStr();
    const int length = text.Length();
    for (int i = 0; i < length; ++i)
        word ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(bytes[i]))) << (8 * (i % 4));
    return word;
}

// Every "install" element in document order, not looking inside one. The walk keeps its own stack
// of open elements (each with its own child iterator), so a file nested without end cannot
// exhaust the program's stack.
void CollectInstallElements(TXmlNode* root, std::vector<TXmlNode*>& found)
{
    TString name;
    TXmlNode* child = nullptr;
    std::vector<TXmlNode*> open{root};
    root->ResetChildIterator();
    while (!open.empty()) {
        if (!open.back()->NextChild(name, child)) {
            open.pop_back();
        } else if (name == TString("install")) {
            found.push_back(child);
        } else {
            child->ResetChildIterator();
            open.push_back(child);
        }
    }
}

}  // namespace

// What "install.txt" said: absent, present but empty, or an install key.
struct TPrefs::TInstallFile {
    bool exists = false;
    TString content;

    bool IsEmpty() const { return exists && content.IsEmpty(); }
};

TPrefs::TPrefs(bool saveEnabled)
    : mKeyText(GetConfig("encryptionkey")),
      mCipher(mKeyText),
      mFileName("user:prefs.dat"),
      mInstallKey(GetConfig("installkey")),
      mSaveEnabled(saveEnabled)
{
    if (mKeyText.IsEmpty())
        Log("ERROR: No encryption key set before TPrefs construction!");
    if (mInstallKey.IsEmpty())
        mInstallKey = "unknown";
    Load();
}

TPrefs::~TPrefs() = default;

const TPrefs::TGroup* TPrefs::CurrentGroup() const
{
    auto found = mGroups.find(mInstallKey);
    return found == mGroups.end() ? nullptr : &found->second;
}

TPrefs::TGroup& TPrefs::CurrentGroup()
{
    return mGroups[mInstallKey];
}

int TPrefs::GetNumUsers() const
{
    const TGroup* group = CurrentGroup();
    return group && !group->empty() ? static_cast<int>(group->size()) - 1 : 0;
}

TString TPrefs::GetString(const TString& key, const TString& defaultValue, int user) const
{
    const TGroup* group = CurrentGroup();
    if (!group || user < -1 || user + 1 >= static_cast<int>(group->size()))
        return defaultValue;
    const TRecord& record = (*group)[static_cast<size_t>(user + 1)];
    auto found = record.find(key);
    return found == record.end() ? defaultValue : TextOf(found->second.data(), found->second.size());
}

int TPrefs::GetInt(const TString& key, int defaultValue, int user) const
{
    return GetString(key, TString::Format("%d", defaultValue), user).ToInt();
}

void TPrefs::SetString(const TString& key, const TString& value, int user, bool save)
{
    if (user < -1 || user + 1 > kMaxRecordIndex) {
        Log("ERROR: preference '%s' for user %d ignored: no such user record", key.CStr(), user);
        return;
    }
    TGroup& group = CurrentGroup();
    if (static_cast<int>(group.size()) < user + 2)
        group.resize(static_cast<size_t>(user + 2));
    group[static_cast<size_t>(user + 1)][key] = ValueBytes(value);
    if (save)
        Save();
}

void TPrefs::SetInt(const TString& key, int value, int user, bool save)
{
    SetString(key, TString::Format("%d", value), user, save);
}

void TPrefs::DeleteUser(int user)
{
    // The shared record sits at index 0, so a negative user must never reach the erase.
    if (user < 0 || user >= GetNumUsers())
        return;
    TGroup& group = CurrentGroup();
    group.erase(group.begin() + user + 1);
}

void TPrefs::Load()
{
    TInstallFile install;
    std::string installText;
    if (ReadWholeFile("install.txt", installText)) {
        install.exists = true;
        install.content = TextOf(installText.data(), installText.size());
        if (!install.content.IsEmpty())
            mInstallKey = install.content;
    }
    mInstallKey.ToLower();

    std::string data;
    if (!ReadWholeFile(mFileName, data)) {
        if (install.exists && !install.content.IsEmpty())
            mInstallKey = install.content;
        return;
    }
    if (data.size() >= 2 && data[0] == '<' && data[1] == '>') {
        if (!LoadLegacy(data, install))
            mUnreadFile = data;
        Save();
        return;
    }
    LoadChunks(data, install);
}

void TPrefs::LoadChunks(const std::string& data, const TInstallFile& install)
{
    size_t at = 0;
    bool first = true;
    TString groupKey;
    int record = -1;
    while (at < data.size()) {
        if (data.size() - at < 8)
            break;
        std::string tag = data.substr(at, 4);
        uint32_t length = ReadLe32(data, at + 4);
        if (length < 1 || length > kMaxChunk || length > data.size() - at - 8)
            break;
        std::string payload = data.substr(at + 8, length);
        if (tag[0] != 'U') {
            int needed = mCipher.Decrypt(payload.data(), static_cast<int>(length), nullptr, 0, false);
            std::string plain(static_cast<size_t>(needed), '\0');
            if (needed <= 0 || mCipher.Decrypt(payload.data(), static_cast<int>(length), plain.data(), needed, false) != 0)
                break;
            payload = plain;
        }
        if (first) {
            // A key text that deciphers to anything but one zero-terminated text is damage or
            // another key; nothing after it can be trusted.
            if (tag[0] != 'I' || payload.back() != '\0')
                break;
            groupKey = Lowered(TextOf(payload.data(), payload.size()));
            if (install.IsEmpty())
                mInstallKey = groupKey;
            first = false;
        } else if (tag[0] == 'I') {
            groupKey = Lowered(TextOf(payload.data(), payload.size()));
        } else if (tag[0] == 'U') {
            if (length < 2)
                break;
            record = static_cast<int>(ReadLe16(payload, 0));
            if (record > kMaxRecordIndex)
                break;
            TGroup& group = mGroups[groupKey];
            if (static_cast<int>(group.size()) <= record)
                group.resize(static_cast<size_t>(record + 1));
        } else if (tag[0] == 'K') {
            if (payload.size() < 2)
                break;
            size_t keyLength = ReadLe16(payload, 0);
            if (payload.size() < keyLength + 2)
                break;
            TGroup& group = mGroups[groupKey];
            // A pair before any record index of its group was not written by Save: skip it.
            if (record >= 0 && record < static_cast<int>(group.size()))
                group[static_cast<size_t>(record)][TextOf(payload.data() + 2, keyLength)] = payload.substr(2 + keyLength);
        } else {
            break;
        }
        at += 8 + length;
    }
    if (at < data.size()) {
        Log("ERROR: prefs.dat could not be read past byte %zu of %zu (damaged, or written with another key)", at, data.size());
        mUnreadFile = data;
    }
}

bool TPrefs::LoadLegacy(const std::string& data, const TInstallFile& install)
{
    if (mKeyText.IsEmpty())
        return ReadLegacyGroups(TString(data.data(), static_cast<int>(data.size())), install);
    TXmlNode outer;
    outer.ParseString(data.c_str(), static_cast<int>(data.size()));
    TXmlNode* data1 = outer.FindChild("data1");
    TXmlNode* data2 = outer.FindChild("data2");
    if (!data1 || !data2) {
        Log("ERROR: old-style prefs.dat lacks its data elements; not read");
        return false;
    }
    TString inner = mCipher.DecryptString(data1->GetAttribute("data"));
    uint32_t expected = static_cast<uint32_t>(std::strtoll(data2->GetAttribute("data").CStr(), nullptr, 10));
    if (inner.IsEmpty() || LegacyCheckWord(inner) != expected) {
        Log("ERROR: old-style prefs.dat fails its check (damaged, or written with another key); not read");
        return false;
    }
    return ReadLegacyGroups(inner, install);
}

bool TPrefs::ReadLegacyGroups(const TString& document, const TInstallFile& install)
{
    TXmlNode root;
    root.ParseString(document.CStr(), document.Length());
    std::vector<TXmlNode*> installs;
    CollectInstallElements(&root, installs);
    if (install.exists) {
        TString key = install.content;
        if (key.IsEmpty() && !installs.empty())
            key = installs.front()->GetAttribute("qxinstallkey");
        mInstallKey = Lowered(key);
    }
    for (TXmlNode* element : installs) {
        TGroup& group = mGroups[Lowered(element->GetAttribute("qxinstallkey"))];
        TString childName;
        TXmlNode* child = nullptr;
        size_t index = 0;
        element->ResetChildIterator();
        while (element->NextChild(childName, child) && index <= kMaxRecordIndex) {
            if (group.size() <= index)
                group.resize(index + 1);
            TString name;
            TString value;
            child->ResetAttributeIterator();
            while (child->NextAttribute(name, value))
                group[index][name] = ValueBytes(value);
            ++index;
        }
    }
    return true;
}

void TPrefs::AppendChunk(std::string& out, const char* tag, const std::string& payload, bool encipher)
{
    std::string body = payload;
    if (encipher) {
        int needed = mCipher.Encrypt(payload.data(), static_cast<int>(payload.size()), nullptr, 0, false);
        body.assign(static_cast<size_t>(needed), '\0');
        mCipher.Encrypt(payload.data(), static_cast<int>(payload.size()), body.data(), needed, false);
    }
    out.append(tag, 4);
    AppendLe(out, static_cast<uint32_t>(body.size()), 4);
    out += body;
}

std::string TPrefs::BuildFile()
{
    std::string out;
    AppendChunk(out, "IKEY", ValueBytes(mInstallKey), true);
    for (const auto& [groupKey, group] : mGroups) {
        AppendChunk(out, "IKEY", ValueBytes(groupKey), true);
        for (size_t index = 0; index < group.size(); ++index) {
            std::string user;
            AppendLe(user, static_cast<uint32_t>(index), 2);
            AppendChunk(out, "USER", user, false);
            for (const auto& [key, value] : group[index]) {
                std::string pair;
                AppendLe(pair, static_cast<uint32_t>(key.Length() + 1), 2);
                pair += ValueBytes(key);
                pair += value;
                AppendChunk(out, "KVPR", pair, true);
            }
        }
    }
    return out;
}

bool TPrefs::KeepUnreadFile()
{
    if (mUnreadFile.empty())
        return true;
    TString badName = mFileName + ".bad";
    if (!WriteWholeFile(badName, mUnreadFile)) {
        Log("ERROR: could not keep the unreadable prefs.dat aside as prefs.dat.bad; not saving over it");
        return false;
    }
    Log("prefs.dat could not be read in full; kept it aside as prefs.dat.bad");
    mUnreadFile.clear();
    return true;
}

bool TPrefs::Save()
{
    if (!mSaveEnabled)
        return true;
    if (!KeepUnreadFile())
        return false;
    if (!WriteWholeFile(mFileName, BuildFile())) {
        Log("ERROR: could not save prefs.dat; the previous file is kept");
        return false;
    }
    return true;
}
