#include "engine/files/configfile.h"

#include <algorithm>
#include <utility>

#include "engine/files/archive.h"
#include "engine/files/xmlnode.h"
#include "engine/files/xmlprobe.h"
#include "engine/system/log.h"

namespace {

// The refused files by logical name, with where the player finds each.
std::vector<std::pair<TString, TString>>& RefusedFiles()
{
    static std::vector<std::pair<TString, TString>> refused;
    return refused;
}

// A file read whole again (mended, or replaced by another source) is no longer refused.
void AcceptConfigFile(const TString& name)
{
    auto& refused = RefusedFiles();
    auto named = [&](const auto& entry) { return entry.first == name; };
    refused.erase(std::remove_if(refused.begin(), refused.end(), named), refused.end());
}

void RefuseConfigFile(const TString& name, const char* fault)
{
    for (const auto& [refused, source] : RefusedFiles()) {
        if (refused == name)
            return;
    }
    TString source = DataFileSource(name);
    RefusedFiles().emplace_back(name, source);
    // A packed file is named with its archive.
    TString shown = name.Substr(0, 2) == "::" ? name.Substr(2) : name;
    TString named = source.Find(shown.CStr()) >= 0 ? source : shown + " in " + source;
    Log("ERROR: %s %s; it is not used", named.CStr(), fault);
}

// A missing file is no fault: it reads as an empty document. One that is there but holds no
// element (no bytes, only blanks, or only a declaration) is as damaged as one cut short.
bool AcceptParsed(const TString& name, bool opened, const TXmlNode& parsed)
{
    const char* fault = parsed.EndedInsideElement() ? "ends inside an element (it is cut short)"
        : opened && !parsed.FoundElement()          ? "is empty (it holds no element)"
                                                    : nullptr;
    if (fault)
        RefuseConfigFile(name, fault);
    else
        AcceptConfigFile(name);
    return !fault;
}

}  // namespace

std::unique_ptr<TXmlNode> ReadConfigFile(const TString& name)
{
    auto document = std::make_unique<TXmlNode>();
    bool opened = document->ParseFile(name.CStr());
    return AcceptParsed(name, opened, *document) ? std::move(document) : nullptr;
}

bool CheckConfigFile(const TString& name)
{
    TXmlProbe probe;
    bool opened = probe.ParseFile(name.CStr());
    return AcceptParsed(name, opened, probe);
}

std::vector<TString> RefusedConfigFiles()
{
    std::vector<TString> sources;
    for (const auto& refused : RefusedFiles())
        sources.push_back(refused.second);
    return sources;
}

void ForgetRefusedConfigFiles()
{
    RefusedFiles().clear();
}
