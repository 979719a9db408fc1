#include "engine/graphics/animationdata.h"

#include <algorithm>

void TAnimationData::SetFrames(std::vector<TAnimationFrame> newFrames)
{
    frames = std::move(newFrames);
    widestFrame = tallestFrame = 0;
    for (const TAnimationFrame& frame : frames) {
        widestFrame = std::max(widestFrame, frame.width);
        tallestFrame = std::max(tallestFrame, frame.height);
    }
}

TString MakeDefaultAnimationScript(int frameCount)
{
    TString script = "function DoAnim()\n    delay(60);\n    frames{";
    for (int i = 1; i <= frameCount; ++i)
        script += TString::Format(i == 1 ? "%d" : ",%d", i);
    script += "};\nend\n";
    return script;
}
