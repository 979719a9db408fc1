/*
 * Reads an animation's XML description into a TAnimationData: the sequence node's name and source,
 * the img node's size, registration point and image and mask names, each frame of the framelist,
 * and the script text. ReadAnimationXml drives the helpers in that order, and ReadFrame is handed
 * the frame before it so that an unset registration point or transform carries forward. A missing
 * part is logged and makes the read return false, but the parts after it are still read. Without a
 * script node, a default script is made from the frame count.
 */
#include <algorithm>
#include <cstdlib>

#include "engine/files/xmlnode.h"
#include "engine/graphics/animationdata.h"
#include "engine/system/log.h"

namespace {

int IntAttribute(TXmlNode& node, const char* name) { return node.GetAttribute(name).ToInt(); }

float FloatAttribute(TXmlNode& node, const char* name, float absent)
{
    const TString text = node.GetAttribute(name);
    // An empty attribute counts as absent; otherwise strtod reads the leading number, so text that
    // does not start with a number gives 0.
    return text.IsEmpty() ? absent : static_cast<float>(std::strtod(text.CStr(), nullptr));
}

// Up to six numbers separated by spaces; those not given stay 0.
void ReadTransform(const TString& text, float transform[6])
{
    const char* p = text.CStr();
    for (int i = 0; i < 6; ++i) {
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        // When strtod reads nothing, end stays at p, so p never moves again and this slot and
        // every later one become 0: "1 0 0 1 x" gives {1, 0, 0, 1, 0, 0}.
        transform[i] = end == p ? 0.0f : static_cast<float>(value);
        p = end;
    }
}

void ReadAnchors(TXmlNode& frameNode, TAnimationFrame& frame)
{
    TString childName;
    TXmlNode* child = nullptr;
    // Resetting first means the walk always covers all of the frame's children, whatever iterated
    // them before.
    frameNode.ResetChildIterator();
    while (frameNode.NextChild(childName, child))
        if (childName == "anchor")
            frame.anchors.push_back(
                TAnimationAnchor{child->GetAttribute("name"), IntAttribute(*child, "x"), IntAttribute(*child, "y")});
}

// A frame; the registration point and the transform default to the previous frame's.
TAnimationFrame ReadFrame(TXmlNode& node, const TAnimationFrame* previous)
{
    TAnimationFrame frame;
    frame.x = IntAttribute(node, "x");
    frame.y = IntAttribute(node, "y");
    frame.width = IntAttribute(node, "w");
    frame.height = IntAttribute(node, "h");
    frame.name = node.GetAttribute("name");
    frame.alpha = FloatAttribute(node, "alpha", 1.0f);
    // Only regx is checked: regy is read with it even when absent, and a frame never inherits one
    // coordinate alone.
    if (!node.GetAttribute("regx").IsEmpty()) {
        frame.regX = IntAttribute(node, "regx");
        frame.regY = IntAttribute(node, "regy");
    } else if (previous) {
        frame.regX = previous->regX;
        frame.regY = previous->regY;
    }
    const TString xform = node.GetAttribute("xform");
    // A given transform replaces all six values; numbers it leaves out become 0, not the previous
    // frame's.
    if (!xform.IsEmpty())
        ReadTransform(xform, frame.transform);
    else if (previous)
        std::copy(previous->transform, previous->transform + 6, frame.transform);
    ReadAnchors(node, frame);
    return frame;
}

bool ReadImage(TXmlNode* img, const TString& name, TAnimationData& data)
{
    if (!img) {
        Log("Animation %s does not contain an img node", name.CStr());
        return false;
    }
    // Without regx the image registration point keeps whatever the data already held.
    if (!img->GetAttribute("regx").IsEmpty()) {
        data.imageRegX = IntAttribute(*img, "regx");
        data.imageRegY = IntAttribute(*img, "regy");
    }
    data.imageWidth = IntAttribute(*img, "w");
    data.imageHeight = IntAttribute(*img, "h");
    data.imageName = img->GetAttribute("name");
    data.maskName = img->GetAttribute("mask");
    return true;
}

bool ReadFrames(TXmlNode* list, const TString& name, TAnimationData& data)
{
    if (!list) {
        Log("Animation %s does not contain a framelist node", name.CStr());
        return false;
    }
    std::vector<TAnimationFrame> frames;
    TString childName;
    TXmlNode* child = nullptr;
    list->ResetChildIterator();
    while (list->NextChild(childName, child))
        if (childName == "frame")
            frames.push_back(ReadFrame(*child, frames.empty() ? nullptr : &frames.back()));
    if (frames.empty()) {
        Log("Animation %s does not contain any frames!", name.CStr());
        return false;
    }
    data.SetFrames(std::move(frames));
    return true;
}

}  // namespace

bool ReadAnimationXml(const TString& path, const TString& name, TAnimationData& data)
{
    TXmlNode document;
    document.ParseFile(path.CStr());
    TXmlNode* sequence = document.FindChild("sequence");
    if (!sequence) {
        Log("Animation %s does not contain a sequence node", name.CStr());
        return false;
    }
    data.sequenceName = sequence->GetAttribute("name");
    data.source = sequence->GetAttribute("source");
    // Every missing part is reported before the read fails.
    bool ok = ReadImage(sequence->FindChild("img"), name, data);
    // ReadFrames stands left of the &&, so it runs even when ReadImage already failed.
    ok = ReadFrames(sequence->FindChild("framelist"), name, data) && ok;
    if (TXmlNode* script = sequence->FindChild("script")) {
        // The luascript attribute wins; the node's own text is used only when that attribute is
        // empty.
        data.script = script->GetAttribute("luascript");
        if (data.script.IsEmpty())
            data.script = script->GetText();
    } else {
        // GetFrameCount is called here even when the frame list failed to read.
        data.script = MakeDefaultAnimationScript(data.GetFrameCount());
    }
    return ok;
}
