// Feeds an answer of the hiscore service to every reading of it: the tables, a score table and a
// submission's answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/hiscoreanswer.h"
#include "engine/system/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (LogInit(nullptr), true);
    (void)ready;
    if (size > (1 << 20))
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    THiscoreAnswer answer(text.c_str());
    TString message;
    std::vector<THiscoreTableInfo> tables;
    answer.ReadTables(message, tables);
    TScoreTable result;
    int ownRow = -1;
    answer.ReadScores(message, result, ownRow);
    if (ownRow >= result.GetRowCount())
        __builtin_trap();
    bool medals = false, score = false;
    answer.ReadSubmission(message, medals, score);
    return 0;
}
