#pragma once

#include <cstdint>
#include <functional>

#include "engine/base/string.h"

// 16 characters with codes 64 to 95, mixed from the hardware address of the first network
// interface, so the same machine gets the same id on every run. Without any interface the id comes
// from a new GUID and differs from run to run.
TString GetComputerId();

// The id mixed from given bytes; exposed so the mixing can be checked for stability.
TString MakeComputerId(const uint8_t* bytes, int length);

// 16 random bytes laid out as a version-4 GUID.
void CreateGuid(uint8_t output[16]);

// Where CreateGuid takes its 16 bytes from. Tests give a repeatable source so that files holding
// GUIDs come out the same on every run; an empty function restores the system's random source.
void SetGuidSource(std::function<void(uint8_t output[16])> source);

// A new GUID as 32 lower-case hexadecimal digits: its bytes read as four little-endian 32-bit words.
TString MakeGuidString();
