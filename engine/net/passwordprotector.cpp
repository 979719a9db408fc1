#include "engine/net/passwordprotector.h"

#include "engine/base/cipher.h"
#include "engine/files/file.h"
#include "engine/os/secretfile.h"
#include "engine/system/log.h"

namespace {

constexpr size_t kSecretSize = 16;
// Put before the password, so a text enciphered under another secret is recognised as such.
constexpr const char* kMark = "pw:";
constexpr int kMarkLength = 3;

}  // namespace

bool TPasswordProtector::LoadSecret()
{
    if (!mSecret.empty())
        return true;
    TString path = ResolvePath(mSecretFile, false);
    bool replaced = false;
    if (!path.IsEmpty())
        mSecret = os::LoadOrCreateSecret(path.CStr(), kSecretSize, &replaced);
    // Passwords sealed under the refused key no longer open: the player types them again.
    if (replaced)
        Log("HiScores: %s could be read or written by other users or was not this user's key; a new key is made "
            "and remembered passwords are asked again", mSecretFile.CStr());
    if (mSecret.empty())
        Log("HiScores: no secret to protect a remembered password with (%s)", mSecretFile.CStr());
    return !mSecret.empty();
}

TString TPasswordProtector::Protect(const TString& password)
{
    if (password.IsEmpty() || !LoadSecret())
        return TString();
    TCipher cipher = TCipher::FromRawKey(reinterpret_cast<const uint8_t*>(mSecret.data()), static_cast<int>(mSecret.size()));
    return cipher.EncryptString(TString(kMark) + password);
}

TString TPasswordProtector::Unprotect(const TString& stored)
{
    if (stored.IsEmpty() || !LoadSecret())
        return TString();
    TCipher cipher = TCipher::FromRawKey(reinterpret_cast<const uint8_t*>(mSecret.data()), static_cast<int>(mSecret.size()));
    TString plain = cipher.DecryptString(stored);
    if (plain.Substr(0, kMarkLength) != kMark)
        return TString();
    return plain.Substr(kMarkLength);
}
