/*
 * Gives each tutorial its frames from the tutorial file: Bind takes the tutorial's element and its
 * frame count, and the frame accessors read the child "frame<N>" of the current frame number.
 * Advance runs the subclass's Step and tells the panel whether the frame has moved away from the
 * one last shown; the panel then reads text, position and arrows and calls MarkShown. The
 * protected helpers hold and release the restaurant for the step machines.
 */
#include "game/screens/tutorial.h"

#include <cstring>

#include "engine/files/xmlnode.h"
#include "game/app/utils.h"
#include "game/sim/bwlevel.h"
#include "game/sim/gametext.h"

namespace {

// Indexed by TTutorialArrow::TDirection: position 0 is kLeft, through 3 for kDown.
const char* const kDirections[] = {"LEFT", "RIGHT", "UP", "DOWN"};

int IntAttribute(TXmlNode* element, const char* name)
{
    // A missing element reads as 0.
    return element ? element->GetAttribute(name).ToInt() : 0;
}

}  // namespace

void TTutorial::Bind(TXmlNode* node)
{
    mNode = node;
    mFrameCount = IntAttribute(node, "framescount");
    // With both counters at 0, the first change Advance reports is Step leaving frame 0.
    mFrame = mShownFrame = 0;
}

bool TTutorial::Advance()
{
    Step();
    return mFrame != mShownFrame;
}

TXmlNode* TTutorial::FrameElement()
{
    return mNode ? mNode->FindChild(TString::Format("frame%d", mFrame).CStr()) : nullptr;
}

TString TTutorial::LoadText()
{
    TXmlNode* frame = FrameElement();
    return frame ? GameText(frame->GetAttribute("text").CStr()) : TString();
}

int TTutorial::GetPanelX()
{
    return IntAttribute(FrameElement(), "panel_x");
}

int TTutorial::GetPanelY()
{
    return IntAttribute(FrameElement(), "panel_y");
}

void TTutorial::GetArrows(TTutorialArrows& arrows)
{
    TXmlNode* frame = FrameElement();
    for (int i = 0; i < 2; ++i) {
        TTutorialArrow& arrow = arrows.arrow[i];
        TXmlNode* element = frame ? frame->FindChild(i == 0 ? "arrow1" : "arrow2") : nullptr;
        arrow.present = element != nullptr;
        if (!element)
            continue;
        arrow.end = TVec2(element->GetAttribute("end_x").ToFloat(), element->GetAttribute("end_y").ToFloat());
        TString word = element->GetAttribute("direction");
        for (int d = 0; d < 4; ++d) {
            if (std::strcmp(word.CStr(), kDirections[d]) == 0)
                arrow.direction = d;
        }
    }
}

void TTutorial::CountDown(float& countdown, int timer)
{
    // The delta is subtracted as it is, so a countdown goes below zero; callers test its sign.
    countdown -= TUtils::Get()->mTimers[timer].GetDelta();
}

bool TTutorial::HoldFirstGroup()
{
    if (mLevel->IsQueueEmpty())
        return false;
    mLevel->SetCustomersPatienceFrozen(true);
    mLevel->SetQueueDisabled(true);
    return true;
}

void TTutorial::ReleaseRestaurant()
{
    mLevel->SetCustomersPatienceFrozen(false);
    mLevel->mClockStopped = false;
    mLevel->SetQueueDisabled(false);
}
