#pragma once

#include "engine/base/string.h"

class TPlatform;

// Messages the player must read: a profile that could not be read, a save that failed, damaged
// data. Each is a label of the string table with one argument for its "%1%". They wait until the
// screens' script waits for input, then open one at a time over whatever screen is up (which
// stands still until the player closes them).
void PostNotice(const TString& label, const TString& argument = TString());

// Takes what the saved files have to tell, and opens the next waiting notice when one can open.
void ShowPendingNotice(TPlatform& platform);

// Forgets every waiting notice.
void ClearNotices();
