#include "game/app/levelfields.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/files/xmlnode.h"
#include "engine/system/log.h"
#include "game/app/userdata.h"

namespace {

// The whole text is a decimal number that fits.
bool ParseWhole(const TString& text, long& value)
{
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(text.CStr(), &end, 10);
    if (end == text.CStr() || *end != '\0' || errno != 0)
        return false;
    value = parsed;
    return true;
}

}  // namespace

int TLevelFieldReader::Int(const char* name, long low, long high, long instead, const char* used) const
{
    TString text = mElement->GetAttribute(name);
    long value = 0;
    if (text.IsEmpty() || (ParseWhole(text, value) && value >= low && value <= high))
        return static_cast<int>(value);
    TString usedText = used ? TString(used) : TString::Format("%ld", instead);
    Refuse(name, text, TString::Format("is not a whole number from %ld to %ld; %s is used", low, high, usedText.CStr()));
    return static_cast<int>(instead);
}

int TLevelFieldReader::Clamped(const char* name, long low, long high) const
{
    TString text = mElement->GetAttribute(name);
    long value = low;
    ParseWhole(text, value);
    return Int(name, low, high, std::clamp(value, low, high));
}

float TLevelFieldReader::Seconds(const char* name) const
{
    TString text = mElement->GetAttribute(name);
    if (text.IsEmpty())
        return 0;
    char* end = nullptr;
    double value = std::strtod(text.CStr(), &end);
    if (end != text.CStr() && *end == '\0' && std::isfinite(value) && value >= 0 && value <= INT32_MAX)
        return static_cast<float>(value);
    Refuse(name, text, "is not a number of seconds from 0 on; 0 is used");
    return 0;
}

// The element came from the current level file, so the user data that selected it is there to
// name the file and to keep a fault from being logged at every start of the level.
void TLevelFieldReader::Refuse(const char* name, const TString& text, const TString& fault) const
{
    if (TUserData* data = TUserData::Get())
        data->LogLevelFault(mWhere, TString::Format(" \"%s\" (\"%s\")", name, LogEscape(text.CStr()).CStr()),
                            fault.CStr());
}
