#pragma once

#include <memory>

#include "engine/ui/imagebase.h"

class TTexture;

// A window showing one texture at its top-left corner, scaled, mirrored or turned a quarter turn.
// It counts as opaque unless its picture has transparency or is drawn with an alpha below 1, so a
// full-screen picture lets the window manager skip what lies beneath.
class TImage : public TImageBase
{
public:
    TImage();
    ~TImage() override;

    static TWindow* Create() { return new TImage(); }
    static TWindowCreator ClassId() { return &TImage::Create; }

    const char* GetClassName() const override { return "TImage"; }
    bool IsKindOf(TWindowCreator token) const override
    {
        return token == ClassId() || TImageBase::IsKindOf(token);
    }
    void Init(const TWindowStyle& style) override;
    void Draw() override;

    void SetImage(std::shared_ptr<TTexture> texture, float scale) override;
    bool HasTexture() const override { return mTexture != nullptr; }
    void SetAlpha(float alpha);
    float GetAlpha() const { return mAlpha; }
    void SetFlip(int bits);
    void SetRotate(bool rotate);

private:
    void SizeToTexture();

    std::shared_ptr<TTexture> mTexture;
    float mScale = 1.0f;
    float mAlpha = 1.0f;
    int mFlip = 0;
    bool mRotate = false;
};
