/*
 * Supplies the read, seek, close and tell callbacks the Vorbis decoder uses, over either a whole
 * file held in memory or an open engine file. The memory reader is allocated once per decoder. Its
 * close callback deletes it when ov_clear runs, and OpenOggMemory deletes it when opening fails.
 * The file callbacks forward to the engine's file functions.
 */
#include "engine/sound/oggcallbacks.h"

#include <algorithm>
#include <cstring>

#include "engine/files/file.h"

namespace {

struct TOggMemoryReader {
    std::vector<uint8_t> data;
    size_t position = 0;
};

size_t MemoryRead(void* destination, size_t size, size_t count, void* source)
{
    auto* reader = static_cast<TOggMemoryReader*>(source);
    // Copies no more than what remains past the position; e.g. 100 bytes at position 90, asked for
    // 4 elements of 4, copies 10 bytes and returns 2.
    size_t bytes = std::min(size * count, reader->data.size() - reader->position);
    if (bytes > 0)  // an empty file has no data pointer to copy from
        memcpy(destination, reader->data.data() + reader->position, bytes);
    reader->position += bytes;
    // A zero element size returns 0 instead of dividing by it.
    return size ? bytes / size : 0;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence)
{
    auto* reader = static_cast<TOggMemoryReader*>(source);
    int64_t size = static_cast<int64_t>(reader->data.size());
    // SEEK_CUR counts from the position, SEEK_END from the size, and any other whence from the
    // start.
    int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(reader->position) : whence == SEEK_END ? size : 0;
    if (offset > size || offset < -size)  // also keeps base + offset from overflowing
        offset = offset > 0 ? size : -size;
    // The result is clamped into [0, size] and the seek always reports success; e.g. size 100,
    // SEEK_END with offset 20 lands at 100.
    reader->position = static_cast<size_t>(std::clamp<int64_t>(base + offset, 0, size));
    return 0;
}

int MemoryClose(void* source)
{
    delete static_cast<TOggMemoryReader*>(source);
    return 0;
}

long MemoryTell(void* source)
{
    return static_cast<long>(static_cast<TOggMemoryReader*>(source)->position);
}

// Whole elements only: a partial one is given back to the file.
size_t FileReadElements(void* destination, size_t size, size_t count, void* source)
{
    TFile* file = static_cast<TFile*>(source);
    if (size == 0 || count == 0)
        return 0;
    // FileRead takes an int, so one request is capped at 0x7FFFFFFF bytes.
    int bytes = FileRead(file, destination, static_cast<int>(std::min<size_t>(size * count, 0x7FFFFFFF)));
    if (bytes <= 0)
        return 0;
    int partial = static_cast<int>(static_cast<size_t>(bytes) % size);
    // E.g. size 4 with 10 bytes read: the 2 extra bytes are sought back and 2 elements are
    // returned.
    if (partial)
        FileSeek(file, -partial, kFileSeekCurrent);
    return static_cast<size_t>(bytes) / size;
}

int FileSeekOrigin(void* source, ogg_int64_t offset, int whence)
{
    // FileSeek takes an int, so larger offsets fail with -1; FileSeek's own result is not checked.
    if (offset > 0x7FFFFFFF || offset < -0x7FFFFFFF)
        return -1;
    int origin = whence == SEEK_CUR ? kFileSeekCurrent : whence == SEEK_END ? kFileSeekEnd : kFileSeekStart;
    FileSeek(static_cast<TFile*>(source), static_cast<int>(offset), origin);
    return 0;
}

int FileCloseSource(void* source)
{
    FileClose(static_cast<TFile*>(source));
    return 0;
}

long FileTellSource(void* source)
{
    return FileTell(static_cast<TFile*>(source));
}

} // namespace

int OpenOggMemory(std::vector<uint8_t> bytes, OggVorbis_File* decoder)
{
    auto* reader = new TOggMemoryReader{std::move(bytes), 0};
    ov_callbacks callbacks{MemoryRead, MemorySeek, MemoryClose, MemoryTell};
    int result = ov_open_callbacks(reader, decoder, nullptr, 0, callbacks);
    // The reader is deleted here on failure, so nothing stays allocated.
    if (result != 0)
        delete reader;
    return result;
}

int OpenOggFile(TFile* file, OggVorbis_File* decoder)
{
    ov_callbacks callbacks{FileReadElements, FileSeekOrigin, FileCloseSource, FileTellSource};
    // On success, FileCloseSource closes the file when ov_clear runs.
    return ov_open_callbacks(file, decoder, nullptr, 0, callbacks);
}
