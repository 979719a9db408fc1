#pragma once

#include <cstdint>
#include <vector>

#include <vorbis/vorbisfile.h>

class TFile;

// Opens the decoder over a whole file's bytes, which it keeps until ov_clear. 0 or the decoder's
// error; on an error nothing is left open.
int OpenOggMemory(std::vector<uint8_t> bytes, OggVorbis_File* decoder);

// Opens the decoder over an open engine file, which ov_clear closes. 0 or the decoder's error; on
// an error the file is still open and the caller's.
int OpenOggFile(TFile* file, OggVorbis_File* decoder);
