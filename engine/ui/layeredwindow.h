#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "engine/ui/window.h"

// A window whose children are grouped into numbered layers, one shown at a time. Children added
// while the current layer is kAllLayers join every layer.
class TLayeredWindow : public TWindow
{
public:
    static constexpr int kAllLayers = -1;

    explicit TLayeredWindow(int layerCount);

    static TWindow* Token() { return nullptr; }
    static TWindowCreator ClassId() { return &TLayeredWindow::Token; }

    const char* GetClassName() const override { return "TLayeredWindow"; }
    bool IsKindOf(TWindowCreator token) const override
    {
        return token == ClassId() || TWindow::IsKindOf(token);
    }
    bool AddChild(TWindow* child, bool activate) override;
    void RemoveChild(TWindow* child) override;

    // kAllLayers shows layer 0. An index beyond the layers is refused.
    void SelectLayer(int index);
    int GetCurrentLayer() const { return mCurrentLayer; }

private:
    int mCurrentLayer = 0;
    std::vector<std::list<TWindow*>> mLayers;  // not owning
};
