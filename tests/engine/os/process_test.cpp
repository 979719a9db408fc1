#include "engine/os/process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The "VmFlags" line of the mapping in /proc/self/smaps that holds `address`; empty when none does.
std::string MappingFlags(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2)
            inside = from <= at && at < to;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

}  // namespace

// A start allocates thousands of small blocks and a few large surfaces, each page of them a fault
// on first touch; the heap they come from is marked for large pages ("hg").
TEST(KeepFreedMemory, TheHeapIsMappedInLargePages)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own mappings";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own mappings";
#endif
#endif
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "this system has no large pages";
    os::KeepFreedMemory();
    for (size_t bytes : {size_t(1) << 20, size_t(8) << 20}) {
        void* block = std::malloc(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_NE(MappingFlags(block).find(" hg"), std::string::npos) << bytes << " bytes: " << MappingFlags(block);
        std::free(block);
    }
}
