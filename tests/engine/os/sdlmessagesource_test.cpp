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

SDL_Event FocusGained(uint32_t at)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    event.window.timestamp = at;
    return event;
}

// A real message source over SDL's own event queue (the dummy video driver's), into which a test
// pushes events with their timestamps as SDL queues what it reads from the display server.
class SdlQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_EVENTS));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    static void Queue(std::vector<SDL_Event> events)
    {
        for (SDL_Event& event : events)
            ASSERT_EQ(1, SDL_PeepEvents(&event, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT));
    }
    // The message ids the source makes of what waits in SDL's queue, taken as the pump takes them.
    static std::vector<uint32_t> Take(os::TSdlMessageSource& source)
    {
        std::vector<uint32_t> ids;
        os::TQueuedMessage queued;
        while (source.PeekMessage(queued))
            ids.push_back(queued.message.message);
        return ids;
    }
};

// Only the press that activated the window arms the click guard. A window manager gives the focus
// on that press and passes it on in the same breath, so SDL queues the two together: one read
// from the display server, one timestamp, in either order (and, when the loop was busy, the
// release with them). A hand's click after a focus from the keyboard comes later, also when the
// loop was too busy to take the focus event from the queue before the press was made.
TEST_F(SdlQueue, OnlyThePressThatCameWithTheFocusActivatesTheWindow)
{
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;   // queued in one read
        std::vector<SDL_Event> later;    // queued after the source took the first
        int activatingPress;             // which press arms the guard (0 = the first), -1 none
    };
    const Case cases[] = {
        {"the press queued just after the focus", {FocusGained(1000), Button(true, 1000), Button(false, 1090)}, {}, 0},
        {"the press queued just before the focus", {Button(true, 1000), FocusGained(1000), Button(false, 1090)}, {}, 0},
        {"the whole click queued before the focus", {Button(true, 1000), Button(false, 1000), FocusGained(1001)}, {}, 0},
        {"the press read a moment after the focus", {FocusGained(1000)}, {Button(true, 1001), Button(false, 1050)}, 0},
        {"a click 80 ms after a focus from the keyboard, on a busy loop", {FocusGained(1000), Button(true, 1080)},
         {Button(false, 1150)}, -1},
        {"a click 80 ms after, taken in the next read", {FocusGained(1000)}, {Button(true, 1080), Button(false, 1150)}, -1},
        {"a click long before the focus", {Button(true, 500), Button(false, 600), FocusGained(1000)}, {}, -1},
        {"a click right after the activating one",
         {FocusGained(1000), Button(true, 1000), Button(false, 1002), Button(true, 1004)}, {}, 0},
    };
    for (const Case& c : cases) {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        os::TSdlMessageSource source(true);
        Queue(c.events);
        std::vector<uint32_t> ids = Take(source);
        Queue(c.later);
        for (uint32_t id : Take(source))
            ids.push_back(id);

        std::vector<int> armedBefore;  // for each press, whether the guard message came just before it
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == os::kMsgLeftButtonDown)
                armedBefore.push_back(i > 0 && ids[i - 1] == os::kMsgMouseActivate);
        const auto activations = std::count(ids.begin(), ids.end(), uint32_t(os::kMsgMouseActivate));
        EXPECT_EQ(activations, c.activatingPress < 0 ? 0 : 1) << c.what;
        if (c.activatingPress >= 0) {
            ASSERT_LT(size_t(c.activatingPress), armedBefore.size()) << c.what;
            EXPECT_TRUE(armedBefore[size_t(c.activatingPress)]) << c.what << ": the guard is armed before the press";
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

// SIGTERM, SIGINT and SIGHUP (the terminal or the session closing) reach the game as one quit
// each, as SDL's own quit event does, so quitting saves what it saves.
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
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGTERM})
        raise(number);
    EXPECT_EQ(4, source.Quits());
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
