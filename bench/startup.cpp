// Starts the game (SDL's dummy video and audio drivers, data folders in a temporary folder) and
// measures the time to its first presented frame, split at the marks the program writes with
// OSTRAND_STARTUP_MARKS set: engine start (to the game main routine), resource preloading, the
// rest of the set-up (profiles, display mode and calibrations, audio, cursors) and the first
// script up to its presented frame. The yardstick, in the same run, is this program started as a
// bare SDL program that opens a window and presents one frame ("bench_startup --bare").
// Each start is killed once its frame is reported, or after a timeout.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/benchload.h"

extern char** environ;

namespace {

constexpr int kRounds = 7;
constexpr int kTimeoutMs = 10000;
const char* const kSteps[] = {"engine", "preload", "script", "frame"};

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void PrintMark(const char* name)
{
    std::fprintf(stderr, "startup: %s %.6f\n", name, Now());
    std::fflush(stderr);
}

// One window, one cleared and presented frame, as the game's presenter makes it.
int BareProgram()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (!renderer)
        return 1;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    PrintMark("frame");
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// Reads the child's "startup: NAME SECONDS" lines until the frame mark, the child's end or the
// timeout; the marks come back as seconds after `start`.
std::map<std::string, double> ReadMarks(int fd, double start)
{
    std::map<std::string, double> marks;
    std::string pending;
    const double deadline = Now() + kTimeoutMs / 1000.0;
    while (!marks.count("frame") && Now() < deadline) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>((deadline - Now()) * 1000) + 1) <= 0)
            continue;
        char buffer[4096];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::istringstream line(pending.substr(0, end));
            std::string tag, name;
            double seconds = 0;
            if (line >> tag >> name >> seconds && tag == "startup:")
                marks[name] = seconds - start;
        }
    }
    return marks;
}

// Starts the program, waits for its frame and always ends it. Empty when no frame came.
std::map<std::string, double> TimeStart(const std::vector<std::string>& command)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const double start = Now();
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::map<std::string, double> marks;
    if (spawned == 0) {
        marks = ReadMarks(pipeFds[0], start);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    close(pipeFds[0]);
    if (!marks.count("frame"))
        marks.clear();
    return marks;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Headless drivers, marks on, and the game's folders (user data, lock) in a fresh temporary folder.
std::filesystem::path PrepareEnvironment()
{
    char pattern[] = "/tmp/bench_startup.XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder)
        return {};
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("OSTRAND_STARTUP_MARKS", "1", 1);
    setenv("XDG_DATA_HOME", folder, 1);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    setenv("XDG_DESKTOP_DIR", folder, 1);
    return folder;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return BareProgram();
    PrintMachineLoad();
    const std::filesystem::path folder = PrepareEnvironment();
    if (folder.empty()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::map<std::string, std::vector<double>> game;
    std::vector<double> bare;
    for (int round = 0; round < kRounds; ++round) {
        std::map<std::string, double> marks = TimeStart({OSTRAND_GAME_PROGRAM});
        std::map<std::string, double> yardstick = TimeStart({self, "--bare"});
        if (marks.empty() || yardstick.empty()) {
            std::fprintf(stderr, "%s reported no frame within %d ms\n", marks.empty() ? "the game" : "the bare program",
                         kTimeoutMs);
            std::filesystem::remove_all(folder);
            return 1;
        }
        for (const char* step : kSteps)
            game[step].push_back(marks.count(step) ? marks[step] : marks["frame"]);
        bare.push_back(yardstick["frame"]);
    }
    std::filesystem::remove_all(folder);

    const double engine = Median(game["engine"]), preload = Median(game["preload"]);
    const double setUp = Median(game["script"]), frame = Median(game["frame"]), yardstick = Median(bare);
    std::printf("start to first presented frame, median of %d starts (ms):\n", kRounds);
    std::printf("  engine start (to the game main routine): %8.1f\n", engine * 1000);
    std::printf("  resource preloading:                     %8.1f\n", (preload - engine) * 1000);
    std::printf("  profiles, display, calibration, cursors: %8.1f\n", (setUp - preload) * 1000);
    std::printf("  first script to its presented frame:     %8.1f\n", (frame - setUp) * 1000);
    std::printf("  game total:                              %8.1f\n", frame * 1000);
    std::printf("  bare SDL window and one frame:           %8.1f\n", yardstick * 1000);
    std::printf("game over bare SDL: %.1f\n", frame / yardstick);
    return 0;
}
