#include "engine/os/process.h"

#include <algorithm>
#include <climits>
#include <malloc.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace os {

std::string GetProgramFile()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return std::string(path, size_t(length));
}

std::string GetCurrentFolder()
{
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? std::string(path) : std::string();
}

bool SetCurrentFolder(const std::string& folder) { return chdir(folder.c_str()) == 0; }

bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    if (program.empty())
        return false;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

namespace {

constexpr uintptr_t kLargePage = 2 * 1024 * 1024;

// The heap grows in steps of this much address space; the first is mapped in large pages.
constexpr size_t kHeapStep = 48 * 1024 * 1024;

// A fresh page costs a fault on first touch, and on virtual machines a fault costs more than the
// page's own clearing; a large page costs one fault for 512 small ones. The heap is grown once by a
// step kept below the trim threshold (so that it is never handed back) and that stretch is marked
// for large pages: start-up's many small blocks, and the surfaces, fill it.
void MapHeapInLargePages()
{
    mallopt(M_TOP_PAD, static_cast<int>(kHeapStep));
    void* probe = malloc(mallinfo2().keepcost + 64);
    const auto at = reinterpret_cast<uintptr_t>(probe);
    const auto top = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t start = top - mallinfo2().arena;
    // Another allocator (a sanitizer's) keeps its blocks elsewhere: nothing to mark.
    if (at >= start && at < top) {
        // From the large page that holds the probe, so that the blocks after it are in large
        // pages too; not below the heap's start.
        const uintptr_t begin = std::max(at & ~(kLargePage - 1), start);
        const uintptr_t end = top & ~(kLargePage - 1);
        if (end > begin)
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    free(probe);
}

}  // namespace

void KeepFreedMemory()
{
    // Blocks up to this size (the allocator's largest choice) come from the program's heap rather
    // than a mapping of their own, which is returned to the system when freed.
    constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    // Free space at the heap's top is returned only beyond this.
    mallopt(M_TRIM_THRESHOLD, 2 * kLargestHeapBlock);
    MapHeapInLargePages();
}

} // namespace os
