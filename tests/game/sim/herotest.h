#pragma once

#include "game/app/resourcemanager.h"
#include "game/sim/itemcodes.h"
#include "tests/game/sim/simtest.h"
#include "tests/support/displayfixture.h"

namespace herotest {

// The level fixture with the pictures the loader would have brought for the heroine and the items
// of restaurant 1 on an 800 x 600 display: still pictures as textures, eaten parts and the heroine's poses as animations.
class HeroTest : public simtest::SimTest {
protected:
    HeroTest()
    {
        gfx::Driver::Get().Reset();
        gfx::Driver::Get().desktop = gfx::DesktopMode();
        TRenderer* renderer = TRenderer::Instance();
        renderer->GetDisplayHandler()->SetHost(&host);
        renderer->GetDisplayHandler()->SetDisplay(800, 600, false, true, false, false);
        TResourceManager* resources = TResourceManager::Get();
        const int codes[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
            25, 100, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000};
        for (int code : codes) {
            const TString still = itemcode::TextureName(code, false);
            const TString eaten = itemcode::TextureName(code, true);
            // The loader brings the two plates as animations.
            if (code == 2 || code == 100)
                resources->LoadAnimation(still, false);
            else
                resources->LoadTexture(still, false);
            if (!eaten.IsEmpty() && eaten != still)
                resources->LoadAnimation(eaten, false);
        }
        for (const char* name : {"restaurants/plate_effect", "restaurants/plate_chili_effect"})
            resources->LoadTexture(name, false);
        for (const char* name : {"zib/stand", "zib/stand1", "zib/stand2", "zib/run_u", "zib/run_u1", "zib/run_u2",
                 "zib/run_d", "zib/run_d1", "zib/run_d2", "zib/run_r", "zib/run_r1", "zib/run_r2", "zib/tune"})
            resources->LoadAnimation(name, false);
    }
    ~HeroTest() override { TRenderer::DestroyInstance(); }

    FakeHost host;
};

}  // namespace herotest
