#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/string.h"

// The whole of a file opened through the file layer; false when it does not open.
bool ReadFileBytes(const TString& name, std::vector<uint8_t>& bytes);
