#pragma once

#include <string>
#include <vector>

namespace os {

// The running program's own file, absolute (empty when it cannot be told).
std::string GetProgramFile();

// The current directory (empty when it cannot be told), and changing it.
std::string GetCurrentFolder();
bool SetCurrentFolder(const std::string& folder);

// Starts `program` with `arguments`, each handed over as one argument: no shell sees them.
// A program name without "/" is looked up on PATH. The child is reaped in the background.
// False when it could not be started.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments);

// Keeps memory the program frees for its next allocations instead of handing it back to the
// system. Pictures, surfaces and sound decoders come and go in large blocks, and a page taken
// fresh from the system costs tens of microseconds on some machines (virtual ones especially):
// reusing the program's own pages makes start-up and loading screens faster without raising the
// peak; the heap's first stretch is mapped in large pages, one fault for 512 small ones. Call
// once, before the first large allocation.
void KeepFreedMemory();

} // namespace os
