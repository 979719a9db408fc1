#pragma once

#include <memory>

#include "engine/ui/window.h"

class TTexture;

// What the window script needs of image windows: the image they show. The image widget derives
// from it.
class TImageBase : public TWindow
{
public:
    static TWindow* Token() { return nullptr; }
    static TWindowCreator ClassId() { return &TImageBase::Token; }

    const char* GetClassName() const override { return "TImageBase"; }
    bool IsKindOf(TWindowCreator token) const override
    {
        return token == ClassId() || TWindow::IsKindOf(token);
    }

    // A null texture shows nothing.
    virtual void SetImage(std::shared_ptr<TTexture> texture, float scale) = 0;
    virtual bool HasTexture() const = 0;
};
