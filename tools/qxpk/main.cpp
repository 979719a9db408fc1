// qxpk: packs the files below a folder into a "QXPK" archive.
//   qxpk FOLDER ARCHIVE.qxp
// Each file becomes an entry named by its path below FOLDER with "/" between folders. The
// archive is written beside its final name and renamed into place when complete. File contents
// are copied through a small buffer, so a large folder never has to fit in memory.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t kMaxArchive = 0x7fffffff;

struct Entry {
    std::string name;
    fs::path path;
    uintmax_t size;
};

void PutLe32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool Collect(const fs::path& folder, std::vector<Entry>& entries)
{
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; it != end && !error; it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        // Lexical, so a linked file is named where it stands, not where its link points.
        std::string name = it->path().lexically_relative(folder).generic_string();
        if (name.size() > 255) {
            std::fprintf(stderr, "qxpk: %s: name longer than 255 bytes\n", name.c_str());
            return false;
        }
        uintmax_t size = it->file_size(error);
        if (error) {
            std::fprintf(stderr, "qxpk: cannot read %s: %s\n", name.c_str(), error.message().c_str());
            return false;
        }
        entries.push_back({name, it->path(), size});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return !error;
}

// The header and the directory; `total` receives the size of the whole archive.
std::string Directory(const std::vector<Entry>& entries, uintmax_t& total)
{
    uintmax_t offset = 8;
    for (const Entry& entry : entries)
        offset += 1 + entry.name.size() + 8;
    std::string out = "QXPK";
    PutLe32(out, static_cast<uint32_t>(entries.size()));
    for (const Entry& entry : entries) {
        out += static_cast<char>(entry.name.size());
        out += entry.name;
        PutLe32(out, static_cast<uint32_t>(offset));
        PutLe32(out, static_cast<uint32_t>(entry.size));
        offset += entry.size;
    }
    total = offset;
    return out;
}

// Copies exactly the size the directory promised; a file that cannot be read or has changed
// size since is an error, never a short or empty entry.
bool CopyEntry(const Entry& entry, std::FILE* out)
{
    std::FILE* in = std::fopen(entry.path.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "qxpk: cannot read %s: %s\n", entry.name.c_str(), std::strerror(errno));
        return false;
    }
    char buffer[1 << 16];
    uintmax_t copied = 0;
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0 && std::fwrite(buffer, 1, got, out) == got)
        copied += got;
    bool failed = std::ferror(in) != 0;
    int readError = errno;
    std::fclose(in);
    if (failed) {
        std::fprintf(stderr, "qxpk: cannot read %s: %s\n", entry.name.c_str(), std::strerror(readError));
        return false;
    }
    if (std::ferror(out))
        return false;  // reported as a write error by the caller
    if (copied != entry.size) {
        std::fprintf(stderr, "qxpk: %s changed while it was packed\n", entry.name.c_str());
        return false;
    }
    return true;
}

bool WriteArchive(const std::string& directory, const std::vector<Entry>& entries, const std::string& path)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "qxpk: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(directory.data(), 1, directory.size(), out) == directory.size();
    for (size_t i = 0; ok && i < entries.size(); ++i)
        ok = CopyEntry(entries[i], out);
    bool written = std::fflush(out) == 0 && !std::ferror(out);
    written = std::fclose(out) == 0 && written;
    if (!written)
        std::fprintf(stderr, "qxpk: cannot write %s\n", path.c_str());
    return ok && written;
}

int Run(const char* folder, const char* archive)
{
    std::vector<Entry> entries;
    if (!fs::is_directory(folder) || !Collect(folder, entries)) {
        std::fprintf(stderr, "qxpk: cannot read the folder %s\n", folder);
        return 1;
    }
    uintmax_t total = 0;
    std::string directory = Directory(entries, total);
    if (total > kMaxArchive) {
        std::fprintf(stderr, "qxpk: the archive would exceed 2 GiB\n");
        return 1;
    }
    std::string temporary = std::string(archive) + ".tmp";
    std::error_code error;
    if (!WriteArchive(directory, entries, temporary)) {
        fs::remove(temporary, error);
        return 1;
    }
    fs::rename(temporary, archive, error);
    if (error) {
        std::fprintf(stderr, "qxpk: cannot write %s: %s\n", archive, error.message().c_str());
        fs::remove(temporary, error);
        return 1;
    }
    std::printf("qxpk: %zu entries, %ju bytes\n", entries.size(), total);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qxpk FOLDER ARCHIVE.qxp\n");
        return 2;
    }
    try {
        return Run(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qxpk: %s\n", error.what());
        return 1;
    }
}
