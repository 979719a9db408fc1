// zxml: wraps an XML file in the "ZXML" container: the magic, the 32-bit little-endian length of
// the zlib stream, the length of the text, then the stream.
//   zxml INPUT.xml OUTPUT
// The text is compressed as it is read, so only a buffer of it is ever in memory. A text larger
// than the engine reads is refused before any of it is read.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include <zlib.h>

#include "engine/files/xmlnode.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kHeader = 12;

void PutLe32(unsigned char* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

bool WriteAll(std::FILE* out, const unsigned char* data, size_t size)
{
    return std::fwrite(data, 1, size, out) == size;
}

// Deflates `in` into `out` after room for the header; the lengths come back for the header.
bool Deflate(std::FILE* in, std::FILE* out, const char* input, uLong& packed, uLong& text)
{
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        return false;
    unsigned char source[1 << 16];
    unsigned char sink[1 << 16];
    int flush = Z_NO_FLUSH;
    int result = Z_OK;
    bool ok = true;
    while (ok && result != Z_STREAM_END) {
        if (stream.avail_in == 0 && flush == Z_NO_FLUSH) {
            stream.avail_in = static_cast<uInt>(std::fread(source, 1, sizeof source, in));
            stream.next_in = source;
            if (std::ferror(in)) {
                std::fprintf(stderr, "zxml: cannot read %s: %s\n", input, std::strerror(errno));
                ok = false;
                break;
            }
            flush = std::feof(in) ? Z_FINISH : Z_NO_FLUSH;
        }
        stream.next_out = sink;
        stream.avail_out = sizeof sink;
        result = deflate(&stream, flush);
        ok = result != Z_STREAM_ERROR && WriteAll(out, sink, sizeof sink - stream.avail_out);
    }
    packed = stream.total_out;
    text = stream.total_in;
    deflateEnd(&stream);
    return ok;
}

bool WriteContainer(const char* input, const std::string& path)
{
    std::FILE* in = std::fopen(input, "rb");
    if (!in) {
        std::fprintf(stderr, "zxml: cannot read %s: %s\n", input, std::strerror(errno));
        return false;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "zxml: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        std::fclose(in);
        return false;
    }
    unsigned char header[kHeader] = {'Z', 'X', 'M', 'L'};
    uLong packed = 0;
    uLong text = 0;
    bool ok = WriteAll(out, header, kHeader) && Deflate(in, out, input, packed, text);
    std::fclose(in);
    if (ok && text > kMaxZxmlText) {
        std::fprintf(stderr, "zxml: %s grew past %u bytes while it was read\n", input, kMaxZxmlText);
        ok = false;
    }
    PutLe32(header + 4, static_cast<uint32_t>(packed));
    PutLe32(header + 8, static_cast<uint32_t>(text));
    bool written = ok && std::fseek(out, 0, SEEK_SET) == 0 && WriteAll(out, header, kHeader) && std::fflush(out) == 0;
    written = std::fclose(out) == 0 && written;
    if (ok && !written)
        std::fprintf(stderr, "zxml: cannot write %s\n", path.c_str());
    return written;
}

// The engine refuses a container promising more text than it allows, and the length fields hold
// 32 bits; both are checked on the file's size before any of it is read.
bool CheckInput(const char* input)
{
    std::error_code error;
    if (!fs::is_regular_file(input, error)) {
        std::fprintf(stderr, "zxml: cannot read %s: %s\n", input, error ? error.message().c_str() : "not a file");
        return false;
    }
    uintmax_t size = fs::file_size(input, error);
    if (error) {
        std::fprintf(stderr, "zxml: cannot read %s: %s\n", input, error.message().c_str());
        return false;
    }
    if (size > kMaxZxmlText) {
        std::fprintf(stderr, "zxml: %s holds %ju bytes, more than the %u the engine reads\n", input, size, kMaxZxmlText);
        return false;
    }
    return true;
}

int Run(const char* input, const char* output)
{
    if (!CheckInput(input))
        return 1;
    std::string temporary = std::string(output) + ".tmp";
    std::error_code error;
    if (!WriteContainer(input, temporary)) {
        fs::remove(temporary, error);
        return 1;
    }
    fs::rename(temporary, output, error);
    if (error) {
        std::fprintf(stderr, "zxml: cannot write %s: %s\n", output, error.message().c_str());
        fs::remove(temporary, error);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zxml INPUT.xml OUTPUT\n");
        return 2;
    }
    try {
        return Run(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zxml: %s\n", error.what());
        return 1;
    }
}
