#pragma once

#include <vector>

#include "engine/base/string.h"
#include "engine/files/xmlnode.h"
#include "engine/net/scoretable.h"

// One category table of the hiscore service: the id sent as "table" and the name shown.
struct THiscoreTableInfo {
    TString tableId;
    TString name;
};

// An answer of the hiscore service (or of the local server module), parsed once. Every reading
// first runs the answer check: the root must be "hiscore" and carry neither a "message" (whose
// text becomes the user message) nor a "protocolError"; each failure is logged, the service's
// texts escaped. An answer nested deeper than the service's three levels, or holding more
// elements than a table of 500 scores needs several times over, does not parse.
class THiscoreAnswer {
public:
    explicit THiscoreAnswer(const char* text);

    bool Check(TString& message);
    // The category tables under "tables".
    bool ReadTables(TString& message, std::vector<THiscoreTableInfo>& tables);
    // The rows under "scores"; `ownRow` is the index of the first row marked as the account's.
    bool ReadScores(TString& message, TScoreTable& result, int& ownRow);
    // A submission's answer: whether it answered medals, and whether it carries a score.
    bool ReadSubmission(TString& message, bool& medals, bool& score);

private:
    TXmlNode mDocument;
    TXmlNode* mRoot = nullptr;
};
