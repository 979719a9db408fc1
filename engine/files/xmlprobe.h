#pragma once

#include <algorithm>
#include <string_view>

#include "engine/files/xmlnode.h"

// Reads XML without building it: every element is taken into the probe itself, so nothing is
// allocated however large or deep the input. It tells how deep the elements nest and, like every
// node, whether the input ended inside an element.
class TXmlProbe : public TXmlNode {
public:
    TXmlNode* CreateChild(std::string_view) override
    {
        mDeepest = std::max(mDeepest, ++mDepth);
        return this;
    }
    void EndElement(std::string_view) override { mDepth = std::max(mDepth - 1, 0); }
    void AddText(std::string_view) override {}
    void SetAttributeFromReader(std::string_view, std::string_view, bool) override {}
    int Deepest() const { return mDeepest; }

private:
    int mDepth = 0;
    int mDeepest = 0;
};
