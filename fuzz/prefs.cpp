// Feeds "prefs.dat" contents to the preference store, registered as a memory file so nothing
// touches the disk. The first byte picks the form: raw file bytes; chunks the harness enciphers
// itself (a fuzzer cannot find enciphered payloads that decipher); or a legacy document the
// harness wraps, with or without a key. Saving is off, so only reading runs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/cipher.h"
#include "engine/data/prefs.h"
#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"

namespace {

const char kKey[] = "RnV6elByZWZz";

void AppendLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i));
}

// Input: repeated [tag letter][payload length byte][payload]; "U" payloads stay plain.
std::string EncipheredChunks(const std::string& input)
{
    static const char* const kTags[] = {"IKEY", "USER", "KVPR", "XXXX"};
    TCipher cipher(kKey);
    std::string out;
    for (size_t at = 0; at + 2 <= input.size();) {
        const char* tag = kTags[static_cast<unsigned char>(input[at]) % 4];
        std::string payload = input.substr(at + 2, static_cast<unsigned char>(input[at + 1]));
        at += 2 + payload.size();
        if (tag[0] != 'U') {
            int needed = cipher.Encrypt(payload.data(), static_cast<int>(payload.size()), nullptr, 0, false);
            std::string sealed(static_cast<size_t>(needed), '\0');
            cipher.Encrypt(payload.data(), static_cast<int>(payload.size()), sealed.data(), needed, false);
            payload = sealed;
        }
        out.append(tag, 4);
        AppendLe(out, static_cast<uint32_t>(payload.size()), 4);
        out += payload;
    }
    return out;
}

std::string LegacyWrapped(const std::string& inner)
{
    uint32_t check = 0;
    for (size_t i = 0; i < inner.size() && inner[i] != '\0'; ++i)
        check ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(inner[i]))) << (8 * (i % 4));
    TCipher cipher(kKey);
    return "<>\n<data1 data=\"" + std::string(cipher.EncryptString(inner.c_str()).CStr()) + "\"/>\n<data2 data=\"" +
        std::to_string(check) + "\"/>\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (LogInit(nullptr), SetFileFolders("/nonexistent-fuzz-user", "", ""), true);
    (void)ready;
    if (size < 1 || size > (1 << 16))
        return 0;
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string file;
    bool keyed = true;
    switch (data[0] % 4) {
    case 0: file = input; break;
    case 1: file = EncipheredChunks(input); break;
    case 2: file = LegacyWrapped(input); break;
    default: file = "<>" + input; keyed = false; break;
    }
    ClearSettings();
    if (keyed)
        SetSetting("encryptionkey", kKey);
    SetSetting("installkey", "fuzz");
    AssetIndexAdd("user:prefs.dat", file.data(), static_cast<int>(file.size()));
    {
        TPrefs prefs(false);
        for (int user = -1; user < prefs.GetNumUsers() && user < 4; ++user)
            prefs.GetString("name", "", user);
        prefs.DeleteUser(0);
        prefs.SetString("name", "x", 2, false);
    }
    AssetIndexAdd("user:prefs.dat", nullptr, 0);
    return 0;
}
