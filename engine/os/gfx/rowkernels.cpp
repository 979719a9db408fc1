/*
 * Chooses the row kernels the rasteriser uses. Supported probes the processor, and KernelsFor maps
 * an instruction set to its kernel table, giving null for the baseline. Chosen keeps the choice in
 * an atomic filled on first use; WideRows reads it and LimitInstructionSet replaces it.
 */
#include "engine/os/gfx/rowkernels.h"

#include <atomic>

namespace gfx::raster {

namespace {

InstructionSet Supported()
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        return InstructionSet::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return InstructionSet::Avx2;
#endif
    return InstructionSet::Baseline;
}

const RowKernels* KernelsFor(InstructionSet set)
{
#if defined(__x86_64__) && defined(__GNUC__)
    switch (set) {
    case InstructionSet::Avx512: return &Avx512Rows();
    case InstructionSet::Avx2: return &Avx2Rows();
    case InstructionSet::Baseline: break;
    }
#else
    (void)set;
#endif
    return nullptr;
}

std::atomic<const RowKernels*>& Chosen()
{
    static std::atomic<const RowKernels*> chosen{KernelsFor(Supported())};
    return chosen;
}

}  // namespace

const RowKernels* WideRows() { return Chosen().load(std::memory_order_relaxed); }

InstructionSet LimitInstructionSet(InstructionSet widest)
{
    // The enumerators rise with width, so the smaller value wins: asking for Avx512 on an
    // AVX2-only processor gives Avx2.
    const InstructionSet set = static_cast<int>(widest) < static_cast<int>(Supported()) ? widest : Supported();
    Chosen().store(KernelsFor(set), std::memory_order_relaxed);
    return set;
}

}  // namespace gfx::raster
