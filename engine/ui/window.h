#pragma once

#include <cstdint>
#include <list>

#include "engine/base/math.h"
#include "engine/base/string.h"
#include "engine/ui/inputevent.h"

class TMessage;
class TModalWindow;
class TWindow;
class TWindowAnim;
class TWindowSpider;
class TWindowStyle;

// A window class's token. For classes that scripts create by type name it makes a new window of
// the class; the classes never created by name have a token of their own that makes nothing
// (answers null). IsKindOf compares tokens.
using TWindowCreator = TWindow* (*)();

// Flag bits. Bits 0 to 7 belong to the class and never change after construction; bits 8 to 15
// are the state that SetFlags may change.
enum TWindowFlag : uint32_t
{
    kWindowModal = 0x1,       // stops bubbling; skipped when the parent draws its children
    kWindowTakesFocus = 0x2,  // a press on it or inside it makes it the focus
    kWindowGroupStart = 0x8,  // first button of a radio group
    kWindowShown = 0x100,
    kWindowOpaque = 0x800,    // the content covers the whole rectangle
};

// Coordinate codes of window styles, resolved against the parent's size, and the "align" bits.
constexpr int kCenter = 80000;
constexpr int kMax = 160000;
constexpr int kHAlignLeft = 0;
constexpr int kHAlignCenter = 1;
constexpr int kHAlignRight = 2;
constexpr int kVAlignTop = 0;
constexpr int kVAlignCenter = 4;
constexpr int kVAlignBottom = 8;

// The node of the window tree: every screen, dialog, panel and widget. The rectangle is in the
// parent's coordinates; points given to the input operations are in the window's own.
class TWindow
{
public:
    TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    static TWindow* Create();
    static TWindowCreator ClassId() { return &TWindow::Create; }

    virtual const char* GetClassName() const { return "TWindow"; }
    virtual bool IsKindOf(TWindowCreator token) const { return token == ClassId(); }
    virtual ~TWindow();
    // Asked when the window is added with activation and when it is pushed as a modal window;
    // false refuses.
    virtual bool OnActivate() { return true; }
    virtual void Init(const TWindowStyle& style);
    virtual void PostInit(const TWindowStyle& style);
    virtual void Draw() {}
    virtual void PostDraw() {}
    virtual bool AddChild(TWindow* child, bool activate);
    virtual void RemoveChild(TWindow* child);
    virtual void OnModalPopped() {}
    virtual bool OnMessage(TMessage* message) { return false; }
    // Runs from the window's animation task; false ends the task.
    virtual bool Animate() { return false; }
    virtual bool OnMouseDown(const TPoint& point) { return false; }
    virtual bool OnMouseButton(const TPoint& point, int button) { return false; }
    virtual bool OnMouseUp(const TPoint& point) { return false; }
    virtual bool OnMouseMove(const TPoint& point) { return false; }
    virtual bool OnMouseLeave() { return false; }
    virtual bool OnChar(uint8_t character) { return false; }
    virtual bool OnText(const TString& utf8) { return false; }
    virtual bool OnKeyDown(uint8_t key, int modifiers) { return false; }
    virtual bool OnKeyUp(uint8_t key) { return false; }
    virtual bool OnHover(const TPoint& point) { return false; }
    virtual void OnSetFocus(TWindow* previous) {}

    void SetName(const TString& name) { mName = name; }
    TString GetName() const { return mName; }
    int32_t GetId() const { return mId; }
    // The id as eight lower-case hexadecimal characters, space-padded: the name under which a
    // modal window is closed.
    TString GetIdString() const;

    TWindow* GetParent() const { return mParent; }
    const std::list<TWindow*>& GetChildren() const { return mChildren; }
    uint32_t GetFlags() const { return mFlags; }
    void SetFlags(uint32_t flags);

    const TRect& GetRect() const { return mRect; }
    int GetWidth() const { return mRect.right - mRect.left; }
    int GetHeight() const { return mRect.bottom - mRect.top; }
    TRect GetLocalRect() const { return TRect(0, 0, GetWidth(), GetHeight()); }
    TRect GetScreenRect() const;
    TPoint LocalToScreen(const TPoint& point) const;
    TPoint ScreenToLocal(const TPoint& point) const;
    TPoint ToParent(const TPoint& point) const;
    TPoint FromParent(const TPoint& point) const;
    void SetPosition(int x, int y);
    void SetPosition(const TPoint& point) { SetPosition(point.x, point.y); }
    void SetSize(int width, int height);

    TModalWindow* GetModal() const;
    bool IsVisibleInTree() const;
    // Depth 0 tests only this window, -1 searches the whole subtree.
    TWindow* FindChild(const TString& name, int depth = -1);
    TWindow* ChildAt(const TPoint& point);
    TWindow* FindWindowAt(const TPoint& point, int depth);
    void FitToChildren();
    void DeleteChildren();
    // A false visit ends the walk of this level; a visit may remove the visited child.
    void WalkChildren(TWindowSpider& spider, bool backToFront);

    // The animation task, made on first use on the enclosing modal window's task list and clock;
    // null for a window outside every modal window.
    TWindowAnim* GetAnim();
    void SetAnimTiming(int delay, bool repeat, bool fromNow, bool catchUp);

    bool DrawTree();
    bool DispatchEvent(const TInputEvent& event, bool focusDone);

    // Resolves a coordinate and a size given in the layout codes against the parent's width
    // (or height, when vertical); either may stay as it was when it cannot be resolved.
    void AlignInParent(int& pos, int& size, bool centre, bool far, bool hasAlign,
                       bool vertical) const;

protected:
    // Sets class bits (0 to 7), which SetFlags cannot change; for constructors of subclasses.
    void AddClassFlags(uint32_t bits) { mFlags |= bits & 0xff; }
    // Places and sizes the window from the style's "x", "y", "w", "h" and "align"; only a zero
    // left, top, width or height is replaced.
    void Layout(const TWindowStyle& style);

private:
    friend class TWindowAnim;

    bool CallHandler(const TInputEvent& event);
    bool TakeFocusFromPress();
    void PostUnhandled(const TInputEvent& event) const;
    bool PassBeneath(const TInputEvent& event, bool focusDone);
    void UpdateOpaqueCover(const TRect& coverSize);
    bool CountsAsShown() const;
    bool Contains(const TPoint& point) const;

    TWindow* mParent = nullptr;
    std::list<TWindow*> mChildren;  // owned; the front is the topmost child
    TRect mRect;
    TString mName;
    uint32_t mFlags = kWindowShown;
    int32_t mId;
    TWindowAnim* mAnim = nullptr;   // owned by a modal window's task list
};

inline bool IsMouseEvent(int kind)
{
    return (kind >= kEventLeftDown && kind <= kEventMouseMove) || kind == kEventHover;
}
