#pragma once

#include "engine/os/messagesource.h"
#include "engine/os/process.h"
#include "engine/platform/enginerunner.h"
#include "engine/platform/platform.h"
#include "tests/support/testenv.h"

#include <functional>
#include <memory>
#include <string>

namespace ostrand::test {

// A program folder in a temporary folder, and RunEngine over it with an injected message queue,
// headless drivers and data folders below the same temporary folder.
class EngineRun {
public:
    EngineRun() : mStartFolder(os::GetCurrentFolder())
    {
        UseHeadlessEnvironment(dir.Path());
        std::filesystem::create_directories(dir.Path() / "bin");
    }
    ~EngineRun() { os::SetCurrentFolder(mStartFolder); }
    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;

    // A file below the program folder.
    void Write(const std::string& name, const std::string& text) { WriteFileText(dir.Path() / "bin" / name, text); }

    // Runs the engine with `routine` as the game's main routine.
    void Run(std::function<void(TPlatform&)> routine, const char* commandLine = "",
             std::unique_ptr<TPlatformPeers> peers = nullptr)
    {
        sRoutine = std::move(routine);
        TPlatformWin32Config config;
        config.source = source;
        config.peers = std::move(peers);
        config.programFile = dir / "bin/brasswick";
        config.instanceFolder = dir / "run";
        config.exitProcess = [this](int code) { exitCodes.push_back(code); };
        RunEngine(commandLine, &CallRoutine, 0, std::move(config));
        sRoutine = nullptr;
    }

    TempDir dir;
    std::shared_ptr<os::TInjectedMessageSource> source = std::make_shared<os::TInjectedMessageSource>();
    std::vector<int> exitCodes;

private:
    static void CallRoutine(TPlatform* platform, const TString&) { sRoutine(*platform); }

    inline static std::function<void(TPlatform&)> sRoutine;
    std::string mStartFolder;
};

} // namespace ostrand::test
