#include "tests/engine/files/filestest.h"

#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"

namespace {

void PutLe32(std::string& out, int32_t value)
{
    uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

}  // namespace

void FilesTest::SetUp()
{
    ostrand::test::UseHeadlessEnvironment(mDir.Path());
    mPreviousFolder = std::filesystem::current_path();
    std::filesystem::current_path(mDir.Path());
    for (const char* folder : {"user", "common", "desktop", "assets"})
        std::filesystem::create_directories(mDir.Path() / folder);
    AssetIndexReset();
    ClearSettings();
    SetFileFolders(User().c_str(), (mDir / "common").c_str(), (mDir / "desktop").c_str());
    LogInit(mDir.Path().c_str());
}

void FilesTest::TearDown()
{
    LogInit(nullptr);
    AssetIndexReset();
    ClearSettings();
    SetFileFolders("", "", "");
    std::filesystem::current_path(mPreviousFolder);
}

void FilesTest::Write(const std::string& relative, const std::string& bytes)
{
    ostrand::test::WriteFileText(mDir.Path() / relative, bytes);
}

std::string FilesTest::Read(const std::string& relative)
{
    return ostrand::test::ReadFileText(mDir.Path() / relative);
}

std::string FilesTest::LogText()
{
    return Read("logfile.txt");
}

void ArchiveBuilder::Add(const std::string& name, const std::string& data)
{
    mNames.push_back({name, kOwnData, static_cast<int32_t>(data.size()), data});
}

void ArchiveBuilder::AddRaw(const std::string& name, int32_t offset, int32_t length)
{
    mNames.push_back({name, offset, length, std::string()});
}

std::string ArchiveBuilder::Build(int32_t count) const
{
    size_t dataStart = 8;
    for (const Record& record : mNames)
        dataStart += 1 + record.name.size() + 8;
    std::string out = "QXPK";
    PutLe32(out, count);
    std::string data;
    for (const Record& record : mNames) {
        out += static_cast<char>(record.name.size());
        out += record.name;
        PutLe32(out, record.offset != kOwnData ? record.offset : static_cast<int32_t>(dataStart + data.size()));
        PutLe32(out, record.length);
        data += record.data;
    }
    return out + data;
}
