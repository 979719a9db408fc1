#pragma once

#include "engine/base/string.h"

// Button labels mark their hot key with an ampersand before the key's character.

// The label without its first "&", and in *key the hot-key text ("@" and the byte after the
// "&"; empty when that byte starts a multi-byte character or the label ends there).
TString StripKeyFromLabel(const TString& label, TString* key);
// The label with the first character matching the key's last byte (ignoring case) underlined
// ("<u>" and "</u>" around the whole UTF-8 character). The third argument is not used.
TString TagHotKey(TString key, TString label, TString unused);
