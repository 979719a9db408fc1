// Calls a bound native function taking a number and a text a million times from a script, and a
// script function with the same arguments the same number of times, in the same run, and prints
// the cost of a bound call against a script call (target: at most 1.5).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/script/binding.h"
#include "engine/script/script.h"

#include "bench/benchload.h"

namespace {

int gSink = 0;

// Uses both arguments, as a real binding would, so neither conversion can be skipped.
void Native(int number, TString text)
{
    gSink += number + text.Length();
}

const char* const kSetup =
    "function ScriptSide( number, text ) gSink = number end\n"
    "function Loop( f ) for i = 1, 1000000 do f( i, 'label' ) end end\n";

double Seconds(TScript& script, const char* call)
{
    auto start = std::chrono::steady_clock::now();
    script.DoLuaString(call);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main()
{
    PrintMachineLoad();
    TScript script;
    BindFunction(script.GetState(), "Native", &Native);
    if (!script.DoLuaString(kSetup))
        return 1;
    std::vector<double> bound;
    std::vector<double> scripted;
    for (int run = 0; run < 7; ++run) {
        bound.push_back(Seconds(script, "Loop( Native )"));
        scripted.push_back(Seconds(script, "Loop( ScriptSide )"));
    }
    double b = Median(bound);
    double s = Median(scripted);
    std::printf("bound native call:   %.1f ns\n", b * 1e3);
    std::printf("script function call: %.1f ns\n", s * 1e3);
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("ratio bound/script:  %.2f (target at most 1.5; load %.1f)\n", b / s, load[0]);
    return gSink == 0;
}
