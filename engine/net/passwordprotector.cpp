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
    std::string refusal;
    if (!path.IsEmpty())
        mSecret = os::LoadOrCreateSecret(path.CStr(), kSecretSize, &refusal);
    // Passwords sealed under the refused key no longer open: the player types them again.
    if (!refusal.empty()) {
        Log("HiScores: %s is refused: %s; a new key is made and remembered passwords are asked again",
            mSecretFile.CStr(), refusal.c_str());
        mReplaced = true;
    }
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
    if (plain.Substr(0, kMarkLength) == kMark)
        return plain.Substr(kMarkLength);
    // A key made just now was already told; a key that reads well but opens nothing was changed.
    if (!mReplaced && !mToldUnopened) {
        mToldUnopened = true;
        Log("HiScores: a remembered password does not open with %s (the key was changed or damaged); the password "
            "is asked again", mSecretFile.CStr());
    }
    return TString();
}
