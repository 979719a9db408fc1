#include "engine/graphics/animatedsprite.h"

#include "engine/graphics/animatedtexture.h"
#include "engine/graphics/animationhost.h"
#include "engine/graphics/animationscript.h"
#include "engine/script/script.h"
#include "engine/system/tasklist.h"

const void* TAnimatedSprite::ClassId()
{
    static const char token = 0;
    return &token;
}

std::shared_ptr<TAnimatedSprite> TAnimatedSprite::Create(int layer)
{
    return std::shared_ptr<TAnimatedSprite>(new TAnimatedSprite(layer));
}

TAnimatedSprite::~TAnimatedSprite() { Die(); }

void TAnimatedSprite::SetTexture(std::shared_ptr<TTexture> texture)
{
    mAnimation = texture && texture->IsKindOf(TAnimatedTexture::ClassId())
                     ? std::static_pointer_cast<TAnimatedTexture>(texture)
                     : nullptr;
    TSprite::SetTexture(std::move(texture));
}

// ---- the script -------------------------------------------------------------------------------

void TAnimatedSprite::Play(const TString& function)
{
    TAnimationHost* host = TAnimationHost::Current();
    TTaskList* list = host ? host->GetTaskList() : nullptr;
    if ((!mScript && !mAnimation) || !list)
        return;
    // The script may let go of this sprite (RemoveSprite) before Play is done with it.
    const std::shared_ptr<TSprite> keep = shared_from_this();
    if (!mScript)
        SetUpScript();
    ResetThread();
    mThread = new TAnimationThread(mScript, mClock);
    list->Add(mThread);
    if (!function.IsEmpty())
        mThread->Start(function);
}

void TAnimatedSprite::SetUpScript()
{
    ResetThread();
    mScript = std::make_shared<TAnimationScript>(this);
    if (mAnimation)
        mScript->GetScript().DoLuaString(mAnimation->GetScript());
}

// A coroutine the task list is running, or that is being resumed, cannot go now: it ends itself
// at its next run, keeping the script state alive until then.
void TAnimatedSprite::ResetThread()
{
    TAnimationThread* thread = mThread;
    if (!thread)
        return;
    mThread = nullptr;
    thread->HandOnGlobals();
    TAnimationHost* host = TAnimationHost::Current();
    TTaskList* list = host ? host->GetTaskList() : nullptr;
    if (!list || list->IsRunning() || thread->IsResuming()) {
        thread->Orphan();
        return;
    }
    list->Remove(thread);
    delete thread;
}

void TAnimatedSprite::Stop() { ResetThread(); }

void TAnimatedSprite::Die()
{
    ResetThread();
    if (mScript)
        mScript->Detach();
    mScript.reset();
}

template <class F>
void TAnimatedSprite::ForAnimatedChildren(F visit) const
{
    for (const std::shared_ptr<TSprite>& child : GetChildren())
        if (child->IsKindOf(ClassId()))
            visit(static_cast<TAnimatedSprite&>(*child));
}

bool TAnimatedSprite::IsPlaying(int depth) const
{
    if (mThread && !mThread->IsStopped())
        return true;
    bool playing = false;
    if (depth != 0)
        ForAnimatedChildren([&](TAnimatedSprite& child) { playing = playing || child.IsPlaying(depth - 1); });
    return playing;
}

void TAnimatedSprite::Pause(bool pause, int depth)
{
    if (mThread && mScript) {
        if (pause)
            mThread->Stop();
        else
            mThread->SetTiming(1, true, true, false);
    }
    if (depth != 0)
        ForAnimatedChildren([&](TAnimatedSprite& child) { child.Pause(pause, depth - 1); });
}

void TAnimatedSprite::SetClock(TClock* clock)
{
    mClock = clock;
    if (mThread)
        mThread->SetClock(clock);
}

// ---- frames -----------------------------------------------------------------------------------

void TAnimatedSprite::SetCurrentFrame(int index)
{
    if (index < -1)
        return;
    mCurrentFrame = index;
    if (mAnimation && index < mAnimation->GetFrameCount())
        mAnimation->SetCurrentFrame(index);
}

int TAnimatedSprite::GetFrameCount() const { return mAnimation ? mAnimation->GetFrameCount() : 1; }

// The texture's frame is shared by every sprite showing it.
void TAnimatedSprite::ShowFrame()
{
    if (mAnimation)
        mAnimation->SetCurrentFrame(mCurrentFrame);
}

void TAnimatedSprite::Draw(const TDrawParams& parent, int depth)
{
    ShowFrame();
    TSprite::Draw(parent, depth);
}

bool TAnimatedSprite::HitTest(const TPoint& point, int threshold, const TDrawParams& parent, int depth)
{
    ShowFrame();
    return TSprite::HitTest(point, threshold, parent, depth);
}

// Without a pivot of its own the sprite is measured about the frame's registration point, as
// the texture draws it.
TRect TAnimatedSprite::GetBounds(const TDrawParams& parent, int depth)
{
    if ((params.flags & kDrawPivot) || !mAnimation)
        return TSprite::GetBounds(parent, depth);
    ShowFrame();
    const int frame = mAnimation->GetCurrentFrame();
    if (frame >= 0)
        params.pivot = FramePivot(mAnimation->GetAnimation().frames[static_cast<size_t>(frame)], params.flags);
    params.flags |= kDrawPivot;
    const TRect bounds = TSprite::GetBounds(parent, depth);
    params.flags &= ~kDrawPivot;
    return bounds;
}
