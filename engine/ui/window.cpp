#include "engine/ui/window.h"

#include <algorithm>

#include "engine/graphics/renderer.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"
#include "engine/ui/message.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/screenwindow.h"
#include "engine/ui/windowanim.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowspider.h"
#include "engine/ui/windowstyle.h"

namespace {

int32_t gNextWindowId = 0;

void MarkDirty()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->SetDirty();
}

// Positions in the layout codes: below this a position is absolute (or, negative, from the far
// edge); up to kFarCode it is an offset from the centre; above, an offset from the far edge.
constexpr int kNearCode = 40000;
constexpr int kFarCode = 106666;

}  // namespace

TWindow::TWindow() : mId(gNextWindowId++) {}

TWindow* TWindow::Create()
{
    return new TWindow();
}

TWindow::~TWindow()
{
    if (mAnim)
        mAnim->mWindow = nullptr;
    MarkDirty();
    if (TModalWindow* modal = GetModal())
        modal->DropOpaqueSubtree(this);
    // A window deleted while still attached must not stay in its parent's list.
    if (mParent)
        mParent->mChildren.remove(this);
    std::list<TWindow*> children;
    children.swap(mChildren);
    for (TWindow* child : children) {
        child->mParent = nullptr;
        delete child;
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->OnWindowDestroyed(this);
}

TString TWindow::GetIdString() const
{
    return TString::Format("%8x", static_cast<unsigned>(mId));
}

void TWindow::Init(const TWindowStyle& style)
{
    SetName(style.GetString("name", TString()));
    Layout(style);
}

void TWindow::PostInit(const TWindowStyle& style)
{
    if (style.GetBool("fit", false))
        FitToChildren();
    Layout(style);
}

bool TWindow::AddChild(TWindow* child, bool activate)
{
    if (!child || child == this)
        return false;
    if (std::find(mChildren.begin(), mChildren.end(), child) == mChildren.end()) {
        // A window has one parent: adding it elsewhere takes it from the old one.
        if (child->mParent && child->mParent != this)
            child->mParent->RemoveChild(child);
        mChildren.push_front(child);
        child->mParent = this;
    }
    if (!activate || child->OnActivate())
        return true;
    child->mParent = nullptr;
    mChildren.remove(child);
    child->SetSize(child->GetWidth(), child->GetHeight());
    return false;
}

void TWindow::RemoveChild(TWindow* child)
{
    if (!child)
        return;
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it != mChildren.end()) {
        mChildren.erase(it);
        MarkDirty();
    }
    if (TModalWindow* modal = child->GetModal())
        modal->DropOpaqueSubtree(child);
    child->mParent = nullptr;
}

void TWindow::SetFlags(uint32_t flags)
{
    uint32_t old = mFlags;
    mFlags = (flags & 0xff00) | (old & 0xff);
    if ((old ^ mFlags) & kWindowShown)
        MarkDirty();
    if (TModalWindow* modal = GetModal())
        UpdateOpaqueCover(modal->GetRect());
}

TRect TWindow::GetScreenRect() const
{
    TPoint origin = LocalToScreen(TPoint(0, 0));
    return TRect(origin.x, origin.y, origin.x + GetWidth(), origin.y + GetHeight());
}

TPoint TWindow::LocalToScreen(const TPoint& point) const
{
    TPoint result = point;
    for (const TWindow* w = this; w; w = w->mParent) {
        result.x += w->mRect.left;
        result.y += w->mRect.top;
    }
    return result;
}

TPoint TWindow::ScreenToLocal(const TPoint& point) const
{
    TPoint origin = LocalToScreen(TPoint(0, 0));
    return TPoint(point.x - origin.x, point.y - origin.y);
}

TPoint TWindow::ToParent(const TPoint& point) const
{
    return TPoint(point.x + mRect.left, point.y + mRect.top);
}

TPoint TWindow::FromParent(const TPoint& point) const
{
    return TPoint(point.x - mRect.left, point.y - mRect.top);
}

void TWindow::SetPosition(int x, int y)
{
    int width = GetWidth();
    int height = GetHeight();
    mRect = TRect(x, y, x + width, y + height);
    MarkDirty();
}

void TWindow::SetSize(int width, int height)
{
    mRect.right = mRect.left + width;
    mRect.bottom = mRect.top + height;
    MarkDirty();
    TWindowManager* manager = GetWindowManager();
    TWindow* screen = manager ? manager->GetScreen() : nullptr;
    UpdateOpaqueCover(screen ? screen->GetRect() : TRect());
}

// Registers the window as covering its modal window when it is opaque and as large as the
// given rectangle, and unregisters it otherwise.
void TWindow::UpdateOpaqueCover(const TRect& coverSize)
{
    TModalWindow* modal = GetModal();
    if (!modal)
        return;
    bool covers = (mFlags & kWindowOpaque) && coverSize.right - coverSize.left == GetWidth() &&
                  coverSize.bottom - coverSize.top == GetHeight();
    modal->NoteOpaqueChild(this, covers);
}

TModalWindow* TWindow::GetModal() const
{
    for (TWindow* w = mParent; w; w = w->mParent) {
        if (w->mFlags & kWindowModal)
            return w->IsKindOf(TModalWindow::ClassId()) ? static_cast<TModalWindow*>(w) : nullptr;
    }
    return nullptr;
}

bool TWindow::IsVisibleInTree() const
{
    for (const TWindow* w = this; w; w = w->mParent) {
        if (!(w->mFlags & kWindowShown))
            return false;
        if (w->mFlags & kWindowModal)
            return true;
    }
    return false;
}

// Like IsVisibleInTree, except that a chain ending without a modal window is decided by its last
// window (a detached subtree is hit-tested by its own flags).
bool TWindow::CountsAsShown() const
{
    for (const TWindow* w = this; w; w = w->mParent) {
        if (!(w->mFlags & kWindowShown))
            return false;
        if (w->mFlags & kWindowModal)
            return true;
    }
    return true;
}

bool TWindow::Contains(const TPoint& point) const
{
    return point.x >= mRect.left && point.x < mRect.right && point.y >= mRect.top &&
           point.y < mRect.bottom;
}

TWindow* TWindow::FindChild(const TString& name, int depth)
{
    if (mName == name)
        return this;
    if (depth == 0)
        return nullptr;
    for (TWindow* child : mChildren) {
        if (TWindow* found = child->FindChild(name, depth - 1))
            return found;
    }
    return nullptr;
}

TWindow* TWindow::ChildAt(const TPoint& point)
{
    for (TWindow* child : mChildren) {
        if (child->CountsAsShown() && child->Contains(point))
            return child;
    }
    return this;
}

TWindow* TWindow::FindWindowAt(const TPoint& point, int depth)
{
    if (depth == 0)
        return nullptr;
    TWindow* child = ChildAt(point);
    if (child == this)
        return this;
    return child->FindWindowAt(child->FromParent(point), depth - 1);
}

void TWindow::FitToChildren()
{
    GetLargest largest(GetWidth(), GetHeight());
    WalkChildren(largest, false);
    SetSize(largest.GetRight(), largest.GetBottom());
}

void TWindow::DeleteChildren()
{
    ChildrenDelete spider(this);
    WalkChildren(spider, false);
}

void TWindow::WalkChildren(TWindowSpider& spider, bool backToFront)
{
    if (!backToFront) {
        for (auto it = mChildren.begin(); it != mChildren.end();) {
            TWindow* child = *it++;
            if (!spider.Visit(child))
                return;
        }
        return;
    }
    if (mChildren.empty())
        return;
    for (auto it = std::prev(mChildren.end());;) {
        TWindow* child = *it;
        bool last = it == mChildren.begin();
        auto next = last ? mChildren.end() : std::prev(it);
        if (!spider.Visit(child) || last)
            return;
        it = next;
    }
}

TWindowAnim* TWindow::GetAnim()
{
    if (mAnim)
        return mAnim;
    TModalWindow* modal = IsKindOf(TModalWindow::ClassId()) ? static_cast<TModalWindow*>(this)
                                                            : GetModal();
    if (!modal) {
        // Without a modal window there is no task list and no clock to run on.
        Log("GetAnim: window '%s' is not inside a modal window", mName.CStr());
        return nullptr;
    }
    mAnim = new TWindowAnim(this, &modal->GetClock());
    modal->AddTask(mAnim);
    return mAnim;
}

void TWindow::SetAnimTiming(int delay, bool repeat, bool fromNow, bool catchUp)
{
    if (TWindowAnim* anim = GetAnim())
        anim->SetTiming(delay, repeat, fromNow, catchUp);
}

bool TWindow::DrawTree()
{
    if (!(mFlags & kWindowShown))
        return false;
    TRenderer* renderer = TRenderer::Instance();
    if (!renderer)
        return false;
    TRect screen = GetScreenRect();
    TRect clip = TRect::Intersect(renderer->GetClipRect(), screen);
    if (clip.left >= clip.right || clip.top >= clip.bottom)
        return true;
    bool viewport = screen.right != 0;
    if (viewport)
        renderer->PushViewport(screen);
    renderer->PushClipRect(clip);
    Draw();
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
        if (!((*it)->mFlags & kWindowModal))
            (*it)->DrawTree();
    }
    PostDraw();
    if (viewport)
        renderer->PopViewport();
    renderer->PopClipRect();
    return true;
}

bool TWindow::CallHandler(const TInputEvent& event)
{
    TPoint point(event.x, event.y);
    uint8_t key = static_cast<uint8_t>(event.key & 0xff);
    switch (event.kind) {
    case kEventLeftDown: return OnMouseDown(point);
    case kEventButton: return OnMouseButton(point, event.key);
    case kEventLeftUp: return OnMouseUp(point);
    case kEventMouseMove: return OnMouseMove(point);
    case kEventHover: return OnHover(point);
    case kEventKeyDown: return OnKeyDown(key, event.modifiers);
    case kEventKeyUp: return OnKeyUp(key);
    case kEventCharAnsi: return OnChar(key);
    case kEventCharUnicode: {
        TString text = TString::FromCodePoint(static_cast<uint32_t>(event.key));
        if (OnText(text))
            return true;
        return text.Length() == 1 && OnChar(key);
    }
    default: return false;
    }
}

// A press focuses the nearest window on the way up that takes the focus, handled or not; false
// when there is none.
bool TWindow::TakeFocusFromPress()
{
    for (TWindow* w = this; w; w = w->mParent) {
        if (w->mFlags & kWindowTakesFocus) {
            if (TWindowManager* manager = GetWindowManager())
                manager->SetFocus(w);
            return true;
        }
    }
    return false;
}

// Input that reached a modal window unhandled becomes a "press any key" message, unless the
// overlay takes the mouse (the window manager then posts it itself).
void TWindow::PostUnhandled(const TInputEvent& event) const
{
    TWindowManager* manager = GetWindowManager();
    if (!manager || IsEnabled("overlaymouse"))
        return;
    if (event.kind == kEventLeftUp)
        manager->PostMessage(new TMessage(kPressAnyKey, "mouse:up", nullptr));
    else if (event.kind == kEventKeyDown)
        manager->PostMessage(
            new TMessage(kPressAnyKey, TString("raw:") + static_cast<char>(event.key & 0xff), nullptr));
}

bool TWindow::DispatchEvent(const TInputEvent& event, bool focusDone)
{
    bool handled = CallHandler(event);
    if (event.kind == kEventLeftDown && !focusDone)
        focusDone = TakeFocusFromPress();
    if (handled)
        return true;
    if (mFlags & kWindowModal) {
        PostUnhandled(event);
        return false;
    }
    return PassBeneath(event, focusDone);
}

// An unhandled event goes to the window beneath this one among its siblings when the point lies
// in one, else up to the parent. Only pointer events fall through to siblings: a key has no
// point, and a sibling that happens to cover the parent's origin must not receive it.
bool TWindow::PassBeneath(const TInputEvent& event, bool focusDone)
{
    if (!mParent)
        return false;
    TInputEvent copy = event;
    bool mouse = IsMouseEvent(event.kind);
    TPoint point(event.x, event.y);
    if (mouse)
        point = ToParent(point);
    copy.x = point.x;
    copy.y = point.y;
    if (mouse) {
        auto it = std::find(mParent->mChildren.begin(), mParent->mChildren.end(), this);
        for (++it; it != mParent->mChildren.end(); ++it) {
            TWindow* sibling = *it;
            if (!sibling->CountsAsShown() || !sibling->Contains(point))
                continue;
            TPoint screen = mParent->LocalToScreen(point);
            TWindow* target = sibling->FindWindowAt(sibling->ScreenToLocal(screen), -1);
            TPoint local = target->ScreenToLocal(screen);
            copy.x = local.x;
            copy.y = local.y;
            return target->DispatchEvent(copy, focusDone);
        }
    }
    return mParent->DispatchEvent(copy, focusDone);
}

void TWindow::Layout(const TWindowStyle& style)
{
    int x = style.GetInt("x", 0);
    int y = style.GetInt("y", 0);
    int w = style.GetInt("w", GetWidth());
    int h = style.GetInt("h", GetHeight());
    auto needsParent = [](int pos, int size) {
        return size < 0 || pos < 0 || size > kCenter || pos > kNearCode;
    };
    if (mParent && ((needsParent(x, w) && mParent->GetWidth() == 0) ||
                    (needsParent(y, h) && mParent->GetHeight() == 0)))
        return;
    if (((x > kNearCode || x < 0) && w == 0) || ((y > kNearCode || y < 0) && h == 0))
        return;
    int align = style.GetInt("align", -1);
    bool hasAlign = align != -1;
    if (!hasAlign)
        align = 0;
    AlignInParent(x, w, align & kHAlignCenter, align & kHAlignRight, hasAlign, false);
    AlignInParent(y, h, align & kVAlignCenter, align & kVAlignBottom, hasAlign, true);
    SetPosition(mRect.left == 0 ? x : mRect.left, mRect.top == 0 ? y : mRect.top);
    SetSize(GetWidth() == 0 ? w : GetWidth(), GetHeight() == 0 ? h : GetHeight());
}

namespace {

// A position code resolved against the parent's extent ps, for a window of extent s.
int64_t ResolvePosition(int64_t pos, int64_t s, int64_t ps, bool hasAlign)
{
    if (pos > kFarCode)
        return pos + ps - kMax;
    if (pos > kNearCode)
        return pos - kCenter + ps / 2 - s / 2;
    if (pos < 0 && !hasAlign)
        return pos + ps;
    return pos;
}

// A window as large as the parent less twice its offset from the centre, touching one edge.
void ResolveSpan(int64_t& pos, int64_t& size, int64_t ps)
{
    int64_t p = pos > kFarCode ? pos + ps - kMax : pos - kCenter;
    if (p >= 0) {
        size += ps - 2 * p - kMax;
        pos = 2 * p;
    } else {
        size += ps + 2 * p - kMax;
        pos = 0;
    }
}

// Style numbers come from script files; results are held far inside the int range so that
// rectangle arithmetic on them cannot overflow.
int ClampToInt(int64_t value)
{
    constexpr int64_t kLimit = 1000000000;
    return static_cast<int>(std::clamp<int64_t>(value, -kLimit, kLimit));
}

}  // namespace

void TWindow::AlignInParent(int& position, int& extent, bool centre, bool far, bool hasAlign,
                            bool vertical) const
{
    int64_t pos = position;
    int64_t size = extent;
    if (pos < kNearCode || pos > kFarCode) {
        if ((centre || far) && size == 0)
            return;
        if (centre)
            pos -= size / 2;
        else if (far)
            pos -= size;
    }
    if (mParent) {
        int64_t ps = vertical ? mParent->GetHeight() : mParent->GetWidth();
        int64_t s = size;
        if (s < 0)
            size = -s;
        if (s >= 0 && s <= kCenter) {
            pos = ResolvePosition(pos, s, ps, hasAlign);
        } else if (s < 0 && -s <= kCenter) {
            // A negative size puts the window before the given position.
            pos = ResolvePosition(pos, size, ps, hasAlign) - size;
        } else if (pos > kNearCode) {
            ResolveSpan(pos, size, ps);
        } else {
            // A relative size reaching to (kMax - size) before the far edge; a negative one
            // counts the same.
            pos = ResolvePosition(pos, size, ps, hasAlign);
            size += ps - pos - kMax;
        }
    }
    position = ClampToInt(pos);
    extent = ClampToInt(size);
}
