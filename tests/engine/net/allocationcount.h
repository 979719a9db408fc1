#pragma once

#include <cstddef>

namespace nettest {

// Counts the bytes this thread asks of operator new while it lives: the work of building a text
// shows in what it allocates, whatever the machine's speed.
class TAllocationCount {
public:
    TAllocationCount();
    ~TAllocationCount();
    TAllocationCount(const TAllocationCount&) = delete;
    TAllocationCount& operator=(const TAllocationCount&) = delete;

    size_t Bytes() const;
};

}  // namespace nettest
