/*
 * A fixture for menu-screen tests that builds an 800 x 600 renderer and screen, a manually stepped
 * audio and clock, the string table and the game's singletons, then registers the game's window
 * types so scripts can create menu windows. Tests open dialogs with Open or OpenFile, which push a
 * modal window; Find and Shown search only the top modal. Input goes straight to the window
 * manager through Send, and Frame advances the manual clock and runs queued tasks, so tests step
 * time explicitly.
 */
#pragma once

#include <memory>
#include <string>

#include "engine/data/stringtable.h"
#include "engine/files/assetmanager.h"
#include "engine/os/audio/audiodevice.h"
#include "engine/os/messagesource.h"
#include "engine/platform/platformwin32.h"
#include "engine/sound/soundmanager.h"
#include "engine/system/tasklist.h"
#include "engine/ui/button.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/screenwindow.h"
#include "game/app/audiomanager.h"
#include "game/app/extendedsound.h"
#include "game/app/gamemain.h"
#include "game/app/soundplayer.h"
#include "game/app/spriteholder.h"
#include "game/app/utils.h"
#include "game/screens/chooseplayer.h"
#include "game/screens/credits.h"
#include "game/screens/customtextedit.h"
#include "game/screens/help4.h"
#include "game/screens/mainmenu.h"
#include "game/screens/map.h"
#include "game/screens/medal.h"
#include "game/screens/options.h"
#include "tests/game/app/gametest.h"
#include "tests/game/screens/screenstest.h"
#include "tests/support/displayfixture.h"

namespace menustest {

// The menu screens over the sample assets: an 800 x 600 display and screen, the hand-stepped
// sound mixer, the game's singletons (no player yet) and the game's window types.
class MenusTest : public gametest::GameTest {
protected:
    // Order matters: the display handler gets its host before SetDisplay, manual audio is switched
    // on before the sound manager starts, the string table is in place before the singletons, and
    // window types are registered last, once every singleton they may use exists.
    MenusTest()
    {
        gfx::Driver::Get().Reset();
        gfx::Driver::Get().desktop = gfx::DesktopMode();
        renderer = TRenderer::Instance();
        renderer->GetDisplayHandler()->SetHost(&host);
        renderer->GetDisplayHandler()->SetDisplay(800, 600, false, true, false, false);
        screen = new TScreen();
        manager.SetScreen(screen);
        screen->SetSize(800, 600);
        win32 = gametest::LendPlatformObject(platform, dir);
        os::UseManualAudio(true);
        TAssetManager::SetCurrent(&assets);
        sound.Init();
        auto strings = std::make_unique<TStringTable>();
        strings->Load("strings.xml");
        platform.SetStringTable(std::move(strings));
        TResourceManager::Create();
        TUserProfileManager::Create();
        TUtils::Create(script.GetState());
        TAudioManager::Create();
        TSpriteHolder::Create();
        RegisterGameWindowTypes(manager);
    }
    ~MenusTest() override
    {
        // Pops every modal window by id, so no screen is still open when the singletons below are
        // destroyed.
        while (manager.GetTopModal())
            manager.DoPopModal(manager.GetTopModal()->GetIdString());
        TSpriteHolder::Destroy();
        TAudioManager::Destroy();
        TUtils::Destroy();
        // Queued tasks are dropped before the profile manager goes away.
        win32->GetTaskList().Clear();
        TUserProfileManager::Destroy();
        sound.Update();
        // These undo the globals set in the constructor: the current asset manager, manual audio,
        // the platform's borrowed object and the renderer instance.
        TAssetManager::SetCurrent(nullptr);
        os::UseManualAudio(false);
        platform.SetPlatformWin32(nullptr);
        TRenderer::DestroyInstance();
    }

    // Builds a dialog from script text in a new modal window, as DoModal does before it waits.
    TModalWindow* Open(const std::string& dialog)
    {
        // Returns null when the script fails; otherwise the top modal, which is the one pushed
        // here unless the dialog script pushes more.
        if (!Run("PushModal('test'); " + dialog + "; DoFitToChildren()"))
            return nullptr;
        return manager.GetTopModal();
    }
    // Opens a screen's script file the same way.
    TModalWindow* OpenFile(const std::string& file)
    {
        return Open("ReadFile('" + file + "')");
    }

    // Searches only the top modal; returns null when there is no modal, no child with that name,
    // or a child that IsKindOf rejects for T.
    template <class T>
    T* Find(const char* name)
    {
        TModalWindow* top = manager.GetTopModal();
        TWindow* window = top ? top->FindChild(name) : nullptr;
        return window && window->IsKindOf(T::ClassId()) ? static_cast<T*>(window) : nullptr;
    }
    // Tests only the window's own shown flag, not its parents', unlike IsVisibleInTree.
    bool Shown(const char* name)
    {
        TModalWindow* top = manager.GetTopModal();
        TWindow* window = top ? top->FindChild(name) : nullptr;
        return window && (window->GetFlags() & kWindowShown);
    }

    void Send(int kind, int x = 0, int y = 0, int key = 0)
    {
        TInputEvent event;
        event.kind = kind;
        event.x = x;
        event.y = y;
        event.key = key;
        manager.HandleEvent(event);
    }
    // One frame: an idle event, then 16 ms on the manual clock, then every queued task.
    void Frame()
    {
        Send(kEventIdle);
        os::AdvanceManualTime(16);
        win32->GetTaskList().RunAll(0);
    }
    // A failed ASSERT here ends only this helper, and the calling test carries on.
    void Click(TWindow* window)
    {
        ASSERT_NE(window, nullptr);
        TRect rect = window->GetScreenRect();
        // Clicks the centre; a rect from 100 to 200 wide and 50 to 70 high is clicked at (150,
        // 60), after a move so hover state is set first.
        int x = (rect.left + rect.right) / 2;
        int y = (rect.top + rect.bottom) / 2;
        Send(kEventMouseMove, x, y);
        Send(kEventLeftDown, x, y);
        Send(kEventLeftUp, x, y);
        Frame();
    }
    void Type(const std::string& text)
    {
        // The cast keeps bytes above 127 from becoming negative key codes.
        for (char c : text)
            Send(kEventCharAnsi, 0, 0, static_cast<unsigned char>(c));
    }

    static size_t Plays(const char* path) { return screenstest::Plays(path); }

    TUserData& Data() { return *TUserData::Get(); }

    FakeHost host;
    TRenderer* renderer = nullptr;
    TScreen* screen = nullptr;
    // Filled by LendPlatformObject; the platform's pointer to it is cleared in the destructor
    // before this is released.
    std::unique_ptr<TPlatformWin32> win32;
    TAssetManager assets;
    TSoundManager sound;
};

}  // namespace menustest
