#pragma once

// What the display asks of the windows it shows: to draw them all again (after a device loss or a
// mode change), and whether a movie has the screen. The window manager registers itself.
class TScreenContent
{
public:
    virtual ~TScreenContent() = default;

    virtual void SetDirty() = 0;
    virtual bool IsMoviePlaying() const = 0;

    // Null while none is registered.
    static TScreenContent* Current();
    static void SetCurrent(TScreenContent* content);
};
