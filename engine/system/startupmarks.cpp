/*
 * The environment is read and the set of seen names is built once, on the first call; a name whose
 * insert finds it already present prints nothing.
 */
#include "engine/system/startupmarks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

void MarkStartup(const char* name)
{
    static const bool enabled = std::getenv("OSTRAND_STARTUP_MARKS") != nullptr;
    static std::set<std::string> marked;
    if (!enabled || !marked.insert(name).second)
        return;
    const std::chrono::duration<double> now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "startup: %s %.6f\n", name, now.count());
    std::fflush(stderr);
}
