#pragma once

#include <map>
#include <memory>
#include <set>

#include "engine/base/string.h"

class TExtendedSound;

// The game's sound effects by name, from the table "config/sounds.xml".
class TSoundPlayer {
public:
    TSoundPlayer();
    virtual ~TSoundPlayer();
    TSoundPlayer(const TSoundPlayer&) = delete;
    TSoundPlayer& operator=(const TSoundPlayer&) = delete;

    // A name the table does not list plays nothing; the log names it the first time.
    void Play(const TString& name);
    std::shared_ptr<TExtendedSound> Find(const TString& name) const;

private:
    std::map<TString, std::shared_ptr<TExtendedSound>> mSounds;
    // Logged once each, so a sound asked for every frame does not flood the log.
    std::set<TString> mUnlisted;
};
