#include "engine/ui/layeredwindow.h"

#include <algorithm>

#include "engine/system/log.h"
#include "engine/ui/windowmanager.h"

TLayeredWindow::TLayeredWindow(int layerCount) : mLayers(static_cast<size_t>(layerCount)) {}

bool TLayeredWindow::AddChild(TWindow* child, bool activate)
{
    if (!TWindow::AddChild(child, activate))
        return false;
    if (mCurrentLayer == kAllLayers) {
        for (auto& layer : mLayers)
            layer.push_back(child);
    } else {
        mLayers[static_cast<size_t>(mCurrentLayer)].push_back(child);
    }
    return true;
}

void TLayeredWindow::RemoveChild(TWindow* child)
{
    TWindow::RemoveChild(child);
    for (auto& layer : mLayers) {
        auto found = std::find(layer.begin(), layer.end(), child);
        if (found != layer.end())
            layer.erase(found);
    }
}

void TLayeredWindow::SelectLayer(int index)
{
    if (index == mCurrentLayer)
        return;
    // Scripts pass the index; one beyond the layers would show windows of no layer.
    if (index < kAllLayers || index >= static_cast<int>(mLayers.size())) {
        Log("ERROR: Layer %d out of range in window '%s'", index, GetName().CStr());
        return;
    }
    mCurrentLayer = index;
    for (TWindow* child : GetChildren())
        child->SetFlags(child->GetFlags() & ~kWindowShown);
    for (TWindow* window : mLayers[static_cast<size_t>(std::max(index, 0))])
        window->SetFlags(window->GetFlags() | kWindowShown);
    MarkScreenDirty();
}
