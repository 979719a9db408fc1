#pragma once

namespace os {

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in a terminal, the terminal or the
// session closing) ask the game to end: nobody is there to answer a question, so it quits at once,
// saving as quitting saves. The handlers are our
// own rather than SDL's, so that a signal also ends a message box, which blocks the event loop.
// A signal that was ignored when the program started (a job started in the background) stays
// ignored. Installing twice does nothing more.
void InstallQuitSignals();

// True once one of them arrived; it stays true.
bool QuitSignalled();

// True once for each signal that has not been taken yet: the event pump turns it into a quit.
bool TakeQuitSignal();

// Files that no other process may keep open when it outlives the game (the single-instance lock
// and its socket). A child forked without a new program (SDL shows its message box in one) closes
// them at once, and is ended when the game's process ends.
void KeepFromForkedChildren(int fd);
void ForgetForForkedChildren(int fd);

// Held while a message box blocks the event loop: a quit signal then ends the box's process, so
// that the box returns and the game can quit.
class TBlockingBox
{
public:
    TBlockingBox();
    ~TBlockingBox();
    TBlockingBox(const TBlockingBox&) = delete;
    TBlockingBox& operator=(const TBlockingBox&) = delete;
};

} // namespace os
