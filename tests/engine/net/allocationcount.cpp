// The test program's operator new and delete: the standard behaviour over malloc and free, with a
// count of the bytes asked for on a thread that counts.
#include "tests/engine/net/allocationcount.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool tCounting = false;
thread_local size_t tBytes = 0;

void* Allocate(size_t size)
{
    if (tCounting)
        tBytes += size;
    for (;;) {
        if (void* block = std::malloc(size ? size : 1))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

}  // namespace

void* operator new(size_t size)
{
    return Allocate(size);
}

void* operator new[](size_t size)
{
    return Allocate(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, size_t) noexcept
{
    std::free(block);
}

namespace nettest {

TAllocationCount::TAllocationCount()
{
    tBytes = 0;
    tCounting = true;
}

TAllocationCount::~TAllocationCount()
{
    tCounting = false;
}

size_t TAllocationCount::Bytes() const
{
    return tBytes;
}

}  // namespace nettest
