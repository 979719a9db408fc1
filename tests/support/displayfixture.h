#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/math.h"
#include "engine/graphics/displayhost.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/renderer.h"
#include "engine/os/gfx/driver.h"
#include "tests/support/testenv.h"

// A window that answers as the test says and records what the display asked of it.
class FakeHost : public TDisplayHost
{
public:
    bool active = true, foreground = true, minimized = false;
    std::vector<std::string> boxes;  // "title: text"
    std::vector<int> exits;
    bool quitPosted = false;
    int dirty = 0, released = 0, restored = 0;
    std::map<std::string, std::string> settings;

    bool IsMinimized() override { return minimized; }
    bool IsActive() override { return active; }
    bool IsForeground() override { return foreground; }
    void ShowMessageBox(const char* text, const char* title) override
    {
        boxes.push_back(std::string(title) + ": " + text);
    }
    void ExitProcess(int code) override { exits.push_back(code); }
    void PostQuit() override { quitPosted = true; }
    void SetDirty() override { ++dirty; }
    bool IsMoviePlaying() override { return false; }
    void ReleaseAssets() override { ++released; }
    void RestoreAllAssets() override { ++restored; }
    void SetSetting(const char* name, const char* value) override { settings[name] = value; }
    void Sleep(int) override {}
};

// A texture that is a bare device surface.
class TestTexture : public TDeviceTexture
{
public:
    TestTexture(int w, int h, gfx::Format format, uint32_t argb, bool simple = false) : mSimple(simple)
    {
        gfx::Driver::Get().CreateSurface(w, h, format, false, mSurface);
        mSurface->Fill(nullptr, gfx::PackArgb(format, argb));
    }
    gfx::Surface* GetDeviceSurface() const override { return mSurface.get(); }
    bool IsSimple() const override { return mSimple; }
    bool HasAlpha() const override { return gfx::HasAlpha(mSurface->GetFormat()); }
    gfx::Surface& Surface() { return *mSurface; }

private:
    std::shared_ptr<gfx::Surface> mSurface;
    bool mSimple;
};

// A renderer on a fresh 800 x 600 windowed display with a scripted host, logging to a temporary
// folder.
class DisplayTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string LogText() const;
    bool Logged(const std::string& line) const { return LogText().find(line) != std::string::npos; }
    gfx::Surface& Back() { return *display->GetData().backBuffer; }
    // A quad in viewport pixels, drawn with the engine's sprite quad.
    void DrawQuad(float l, float t, float r, float b, const TColor& color, float alpha);

    ostrand::test::TempDir tmp;
    FakeHost host;
    TRenderer* renderer = nullptr;
    TDisplayHandler* display = nullptr;
};
