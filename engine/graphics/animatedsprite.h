#pragma once

#include <memory>

#include "engine/base/string.h"
#include "engine/graphics/sprite.h"

class TAnimatedTexture;
class TAnimationScript;
class TAnimationThread;
class TClock;

// A sprite that shows the frames of an animated texture under an animation script: a program of
// its own script state, run one function at a time as a coroutine on the platform task list and
// timed by the sprite's clock (the platform timer without one).
class TAnimatedSprite : public TSprite
{
public:
    static std::shared_ptr<TAnimatedSprite> Create(int layer);
    ~TAnimatedSprite() override;

    const char* GetClassName() const override { return "TAnimatedSprite"; }
    bool IsKindOf(const void* classId) const override { return classId == ClassId() || TSprite::IsKindOf(classId); }
    static const void* ClassId();

    void Draw(const TDrawParams& parent, int depth) override;
    TRect GetBounds(const TDrawParams& parent, int depth) override;
    bool HitTest(const TPoint& point, int threshold, const TDrawParams& parent, int depth) override;
    // An animated texture also becomes the animation Play runs; any other texture clears it.
    void SetTexture(std::shared_ptr<TTexture> texture) override;

    // Starts the global script function of that name in a new coroutine (an empty name starts
    // nothing); the first call sets the script state up from the animated texture's script.
    void Play(const TString& function);
    // Ends the running coroutine; the script state stays.
    void Stop();
    // Ends the running coroutine and drops the script state.
    void Die();
    // The coroutine is scheduled; with a depth other than 0, or an animated child is playing.
    bool IsPlaying(int depth) const;
    void Pause(bool pause, int depth);
    void SetClock(TClock* clock);
    // Below -1 is ignored; an index past the frames is kept by the sprite, not by the texture.
    void SetCurrentFrame(int index);
    int GetCurrentFrame() const { return mCurrentFrame; }
    int GetFrameCount() const;
    const std::shared_ptr<TAnimatedTexture>& GetAnimatedTexture() const { return mAnimation; }
    // Null before the first Play and after Die.
    TAnimationScript* GetScriptState() const { return mScript.get(); }
    // The coroutine Play started, while it plays.
    TAnimationThread* GetThread() const { return mThread; }

protected:
    explicit TAnimatedSprite(int layer) : TSprite(layer) {}

private:
    void SetUpScript();
    void ResetThread();
    void ShowFrame();
    template <class F>
    void ForAnimatedChildren(F visit) const;

    int mCurrentFrame = 0;
    std::shared_ptr<TAnimatedTexture> mAnimation;
    TClock* mClock = nullptr;
    std::shared_ptr<TAnimationScript> mScript;
    TAnimationThread* mThread = nullptr;
};
