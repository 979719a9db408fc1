#include "engine/os/sdlmessagesource.h"
#include "engine/os/signals.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

namespace {

struct Source : os::TSdlMessageSource
{
    explicit Source(bool unicode = true) : os::TSdlMessageSource(unicode) {}
    uint32_t HeldButtons() const override { return held; }
    uint32_t held = 0;
    std::vector<os::TMessage> Drain()
    {
        std::vector<os::TMessage> out;
        os::TQueuedMessage queued;
        while (PeekMessage(queued))
            out.push_back(queued.message);
        return out;
    }
    void Pump() override {} // only what the test translates
};

SDL_Event Key(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod, bool down = true)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    event.key.windowID = 3;
    return event;
}

SDL_Event Text(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    return event;
}

} // namespace

TEST(SdlMessageSource, KeyCodes)
{
    struct Case { SDL_Keycode sym; SDL_Scancode scancode; uint32_t vk; bool extended; };
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 0x41, false},      {SDLK_z, SDL_SCANCODE_Z, 0x5A, false},
        {SDLK_0, SDL_SCANCODE_0, 0x30, false},      {SDLK_9, SDL_SCANCODE_9, 0x39, false},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27, false}, {SDLK_RETURN, SDL_SCANCODE_RETURN, 13, false},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13, true}, {SDLK_INSERT, SDL_SCANCODE_INSERT, 45, true},
        {SDLK_F1, SDL_SCANCODE_F1, 112, false},     {SDLK_F12, SDL_SCANCODE_F12, 123, false},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 0x25, true},  {SDLK_SPACE, SDL_SCANCODE_SPACE, 0x20, false},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 0x10, false}, {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0x11, true},
        {SDLK_KP_5, SDL_SCANCODE_KP_5, 0x65, false}, {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8, false},
        // A layout without Latin letters still gives the letter of the key's place.
        {0x0444, SDL_SCANCODE_A, 0x41, false},
    };
    for (const Case& c : cases) {
        bool extended = !c.extended;
        EXPECT_EQ(c.vk, os::VirtualKeyFromSdl(c.sym, c.scancode, extended)) << c.sym;
        EXPECT_EQ(c.extended, extended) << c.sym;
    }
}

TEST(SdlMessageSource, KeyMessages)
{
    Source source;
    source.Translate(Key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT));
    source.Translate(Key(SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_LSHIFT));
    source.Translate(Key(SDLK_a, SDL_SCANCODE_A, KMOD_RALT | KMOD_LCTRL)); // AltGr types
    source.Translate(Key(SDLK_a, SDL_SCANCODE_A, 0, false));
    auto messages = source.Drain();
    ASSERT_EQ(4u, messages.size());
    EXPECT_EQ(uint32_t(os::kMsgSysKeyDown), messages[0].message);
    EXPECT_EQ(13u, messages[0].wParam);
    EXPECT_TRUE(messages[0].lParam & os::kKeyAltContextBit);
    EXPECT_EQ(uint32_t(os::kMsgKeyDown), messages[1].message);
    EXPECT_TRUE(messages[1].lParam & os::kKeyExtendedBit);
    EXPECT_EQ(uint32_t(os::kMsgKeyDown), messages[2].message);
    EXPECT_EQ(uint32_t(os::kMsgKeyUp), messages[3].message);
    EXPECT_EQ(3u, messages[3].window);
}

TEST(SdlMessageSource, TypedCharacters)
{
    Source unicode;
    unicode.Translate(Text("a\xC3\xA9\xF0\x9F\x98\x80"));           // a, e acute, U+1F600
    unicode.Translate(Key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0)); // keys that type controls
    unicode.Translate(Key(SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL));
    std::vector<uint64_t> units;
    for (const auto& m : unicode.Drain())
        if (m.message == os::kMsgChar)
            units.push_back(m.wParam);
    EXPECT_EQ((std::vector<uint64_t>{'a', 0xE9, 0xD83D, 0xDE00, 8, 22}), units);

    Source ansi(false);
    ansi.Translate(Text("\xC3\xA9\xE2\x82\xAC"));
    auto messages = ansi.Drain();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(0xE9u, messages[0].wParam);
    EXPECT_EQ(uint64_t('?'), messages[1].wParam);
}

TEST(SdlMessageSource, MouseAndWindowMessages)
{
    Source source;
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_X2;
    event.button.x = -5;
    event.button.y = 700;
    source.Translate(event);
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = -1;
    source.Translate(event);
    event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    source.Translate(event);
    event.window.event = SDL_WINDOWEVENT_LEAVE; // not tracked: no message
    source.Translate(event);
    source.TrackMouse(false, true);
    source.Translate(event);

    auto messages = source.Drain();
    ASSERT_EQ(4u, messages.size());
    EXPECT_EQ(uint32_t(os::kMsgXButtonDown), messages[0].message);
    EXPECT_EQ(uint32_t(os::kXButton2), os::HighWord(messages[0].wParam));
    EXPECT_EQ(-5, os::PointX(messages[0].lParam));
    EXPECT_EQ(700, os::PointY(messages[0].lParam));
    EXPECT_EQ(uint32_t(os::kMsgMouseWheel), messages[1].message);
    EXPECT_EQ(-120, int16_t(os::HighWord(messages[1].wParam)));
    EXPECT_EQ(uint32_t(os::kMsgClose), messages[2].message);
    EXPECT_EQ(uint32_t(os::kMsgMouseLeave), messages[3].message);
    EXPECT_FALSE(source.IsTrackingLeave()); // used up
}

SDL_Event Button(bool down, uint32_t at)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.timestamp = at;
    return event;
}

// Only the press that activated the window arms the click guard: the window manager gives the
// focus while that press is down. A focus from the keyboard or the window manager (Alt+Tab, the
// pointer moving in) followed by a quick click leaves the click alone.
TEST(SdlMessageSource, OnlyThePressThatActivatedTheWindowIsAnActivatingClick)
{
    struct Case {
        const char* what;
        uint32_t heldAtFocus;
        std::vector<SDL_Event> buttons;  // after the focus, gained at 1000
        bool activates;
    };
    const Case cases[] = {
        {"the activating press", SDL_BUTTON_LMASK, {Button(true, 1010), Button(false, 1090)}, true},
        {"a click just after a focus from the keyboard", 0, {Button(true, 1010), Button(false, 1020)}, false},
        {"a press long after the focus", SDL_BUTTON_LMASK, {Button(true, 1500)}, false},
        {"a press after the held button came up", SDL_BUTTON_LMASK, {Button(false, 1005), Button(true, 1010)}, false},
    };
    for (const Case& c : cases) {
        Source source;
        source.held = c.heldAtFocus;
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        focus.window.timestamp = 1000;
        source.Translate(focus);
        source.held = 0;
        for (const SDL_Event& button : c.buttons)
            source.Translate(button);
        std::vector<uint32_t> ids;
        for (const os::TMessage& message : source.Drain())
            ids.push_back(message.message);
        const size_t firstDown = std::find(ids.begin(), ids.end(), uint32_t(os::kMsgLeftButtonDown)) - ids.begin();
        const size_t activation = std::find(ids.begin(), ids.end(), uint32_t(os::kMsgMouseActivate)) - ids.begin();
        EXPECT_EQ(activation < ids.size(), c.activates) << c.what;
        if (c.activates) {
            EXPECT_LT(activation, firstDown) << c.what << ": the guard is armed before the press arrives";
        }
    }
}

// SDL reports SIGTERM and SIGINT as its quit event: nobody is there to answer the question a
// close request asks, so it ends the game at once, ahead of whatever input waits.
TEST(SdlMessageSource, SdlsQuitEventEndsTheGame)
{
    Source source;
    source.Translate(Key(SDLK_a, SDL_SCANCODE_A, 0));
    SDL_Event event{};
    event.type = SDL_QUIT;
    source.Translate(event);
    auto messages = source.Drain();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(uint32_t(os::kMsgQuit), messages[0].message);
    for (const os::TMessage& message : messages)
        EXPECT_NE(uint32_t(os::kMsgClose), message.message);
}

// SIGTERM and SIGINT reach the game as one quit each, as SDL's own quit event does.
TEST(SdlMessageSource, QuitSignalsEndTheGame)
{
    struct Pumping : os::TSdlMessageSource
    {
        Pumping() : os::TSdlMessageSource(true) {}
        int Quits()
        {
            int quits = 0;
            os::TQueuedMessage queued;
            while (PeekMessage(queued))
                quits += queued.message.message == os::kMsgQuit;
            return quits;
        }
    } source;
    while (os::TakeQuitSignal()) {
    }
    raise(SIGTERM);
    raise(SIGTERM);
    EXPECT_EQ(2, source.Quits());
    EXPECT_EQ(0, source.Quits());
}

TEST(MessageSource, PostedMessagesComeFirstAndQuitCanBePickedOut)
{
    os::TInjectedMessageSource source;
    source.Inject({0, os::kMsgKeyDown, os::kVkShift, 0});
    source.Inject({0, os::kMsgQuit, 0, 0});
    source.PostMessage({0, os::kMsgPaint, 0, 0});
    os::TQueuedMessage queued;
    ASSERT_TRUE(source.RemoveMessage(os::kMsgQuit, queued));
    ASSERT_TRUE(source.PeekMessage(queued));
    EXPECT_EQ(uint32_t(os::kMsgPaint), queued.message.message);
    EXPECT_FALSE(source.IsKeyDown(os::kVkShift)); // not yet removed
    ASSERT_TRUE(source.PeekMessage(queued));
    EXPECT_TRUE(source.IsKeyDown(os::kVkShift));
    EXPECT_FALSE(source.PeekMessage(queued));
}
