#pragma once

#include <memory>

#include "engine/base/string.h"

class TTutorial;

// One step machine of each kind, reused by every run of its tutorial.
class TTutorialCollection {
public:
    TTutorialCollection();
    virtual ~TTutorialCollection();
    TTutorialCollection(const TTutorialCollection&) = delete;
    TTutorialCollection& operator=(const TTutorialCollection&) = delete;

    // The step machine of the key bound to the key's element of the tutorial file; null for an
    // unknown key or one without its element.
    TTutorial* Find(const TString& key);

private:
    static constexpr int kCount = 8;
    std::unique_ptr<TTutorial> mTutorials[kCount];
};
