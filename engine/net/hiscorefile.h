#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/string.h"
#include "engine/net/scoretable.h"

class TCipher;

// The largest hiscore file that is read; none larger is written.
constexpr int kMaxHiscoreFileSize = 4 << 20;

// A remembered online account; `pass` holds the password only in protected form.
struct THiscoreAccount {
    TString player;
    TString name;
    TString pass;
};

// A medal record, read from the hiscore file and written back unchanged.
struct THiscoreMedal {
    TString medalName;
    TString per;
    TString mode;
    TString gameData;
    bool submitted = false;
};

// Everything the hiscore file holds.
struct THiscoreData {
    std::map<TString, TScoreTable> tables;  // by game-mode name
    std::map<TString, std::vector<THiscoreMedal>> medals;  // by player
    std::map<TString, THiscoreAccount> accounts;  // by player
};

// XOR of the bytes into the four bytes of a 32-bit value, byte i into byte i mod 4.
uint32_t HiscoreChecksum(int length, const uint8_t* bytes);

// The whole file: the enciphered text with its zero byte, then one enciphered block holding the
// checksum of the enciphered text. It is never larger than kMaxHiscoreFileSize: a record that
// would take it past that is left out, logged, and taken out of `data`.
std::vector<uint8_t> SealHiscoreFile(THiscoreData& data, TCipher& cipher);
// The file for `length` bytes of text, taken as they are (no zero byte is added).
std::vector<uint8_t> SealHiscoreText(const void* text, int length, TCipher& cipher);

// Fills `data` from the bytes of a file. False, with everything left empty, for a file of 8 bytes
// or less, and, logged, for one whose check word does not match or whose text is compressed or
// nested deeper than the file's elements go; false too, logged, with what lies within the caps
// read, for one holding more tables, accounts, medal lists or medals in a list than a hiscore file
// may, or more than a file of kMaxHiscoreFileSize can hold once written back.
bool OpenHiscoreFile(const uint8_t* bytes, size_t size, TCipher& cipher, THiscoreData& data);
