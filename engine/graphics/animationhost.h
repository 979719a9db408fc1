#pragma once

#include <cstdint>

class TTaskList;

// What sprite animations need of the running program: the task list their threads run in each
// frame, and the random numbers their scripts draw. The engine object registers itself.
class TAnimationHost
{
public:
    virtual ~TAnimationHost() = default;

    // Null while there is none: animations then do not start.
    virtual TTaskList* GetTaskList() = 0;
    virtual uint32_t GetRandom() = 0;

    // Null while none is registered.
    static TAnimationHost* Current();
    static void SetCurrent(TAnimationHost* host);
};
