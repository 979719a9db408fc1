#pragma once

#include <set>
#include <sstream>
#include <string>

namespace ostrand::test {

// The log lines of a missing or unusable asset, each without its time stamp and after `where` (what
// was running), in the order logged. `seen` keeps a line from being listed twice across several logs.
inline std::string AssetFaultLines(const std::string& log, std::set<std::string>& seen, const std::string& where = "")
{
    static const char* const faults[] = {"not found", "Failed to find", "Error loading", "Bad font", "FONT missing",
        "Room: no element", "missing or failed", "Missing string"};
    std::string report;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t stamp = line.find(": ");
        if (stamp != std::string::npos)
            line.erase(0, stamp + 2);
        for (const char* fault : faults) {
            if (line.find(fault) != std::string::npos && seen.insert(line).second) {
                report += (where.empty() ? "" : where + ": ") + line + "\n";
                break;
            }
        }
    }
    return report;
}

} // namespace ostrand::test
