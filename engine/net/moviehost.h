#pragma once

class TStringTable;

// What a movie needs of the running program: the game's software cursor, which it hides while it
// plays, and the texts it fills its text variables from. The engine object registers itself.
class TMovieHost
{
public:
    virtual ~TMovieHost() = default;

    virtual bool IsCursorVisible() const = 0;
    virtual void SetCursorVisible(bool on) = 0;
    // Null when there are no texts.
    virtual TStringTable* GetStringTable() const = 0;

    // Null while none is registered.
    static TMovieHost* Current();
    static void SetCurrent(TMovieHost* host);
};
