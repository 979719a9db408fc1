#pragma once

#include <string>

#include "engine/base/string.h"

// Turns a remembered password into a text that only the same user can turn back: it is
// enciphered with a random secret made once per user and kept in a file only that user can read.
// The game's own key cannot serve here, since it ships with the game.
class TPasswordProtector {
public:
    // `secretFile` is a logical name of the file layer, such as "user:hiscore.key".
    explicit TPasswordProtector(const TString& secretFile) : mSecretFile(secretFile) {}

    // Empty for an empty password, or when no secret can be had (the password is then not kept).
    TString Protect(const TString& password);
    // Empty when the text was not protected with this user's secret.
    TString Unprotect(const TString& stored);

private:
    bool LoadSecret();

    TString mSecretFile;
    std::string mSecret;
    bool mReplaced = false;      // the key file was refused and a new key made
    bool mToldUnopened = false;  // a password that does not open was logged
};
