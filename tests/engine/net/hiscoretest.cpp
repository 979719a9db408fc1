/*
 * Sets up a hiscore client in a temporary folder pair and reads back what it leaves behind. The
 * constructor points the engine's settings, user folder and log at the temporary folder, and the
 * destructor undoes each of those. Client builds clients whose guids come from the fixture's
 * counter, PointAt names their server through the program folder, and Finish drives their Poll
 * loop; FileText and SealText use the same key as the settings.
 */
#include "tests/engine/net/hiscoretest.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/base/cipher.h"
#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/net/hiscorefile.h"
#include "engine/net/httprequest.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"

namespace nettest {

using ostrand::test::ReadFileText;
using ostrand::test::WriteFileText;

HiscoreTest::HiscoreTest()
{
    // Asset index and settings are cleared first so nothing from an earlier test shapes this one.
    AssetIndexReset();
    ClearSettings();
    SetSetting("encryptionkey", kKey);
    SetSetting("qxgamehandle", "brasswick");
    SetSetting("version", "1.2");
    std::filesystem::create_directories(dir.Path() / "user");
    std::filesystem::create_directories(dir.Path() / "program");
    SetFileFolders((dir.Path() / "user").c_str(), "", "");
    LogInit(dir.Path().c_str());
}

HiscoreTest::~HiscoreTest()
{
    // The clients the test made have let their requests go; their workers end (a deadline, not a
    // measure) and their threads are joined, so nothing of theirs outlives the test.
    THttpRequest::WaitForWorkers(60000);
    LogInit(nullptr);
    ClearSettings();
    SetFileFolders("", "", "");
    AssetIndexReset();
}

std::unique_ptr<TQxHiscores> HiscoreTest::Client(bool keepLocal)
{
    THiscoreOptions options;
    // All clients of one fixture share the counter: the first guid is 31 zeros and a 1, and a
    // second client goes on from the last one handed out.
    options.newGuid = [this] { return TString::Format("%032x", ++guids); };
    options.programFolder = dir / "program";
    auto client = std::make_unique<TQxHiscores>(keepLocal, options);
    client->SetParameter(TQxHiscores::kPlayerName, "Ann");
    client->SetParameter(TQxHiscores::kGameMode, "brasswick_story");
    return client;
}

void HiscoreTest::PointAt(const std::string& address)
{
    WriteFileText(dir.Path() / "program" / "hiscoreserver.txt", address + "\n");
}

std::string HiscoreTest::FileBytes()
{
    return ReadFileText(dir.Path() / "user" / "hiscore.dat");
}

void HiscoreTest::WriteFileBytes(const std::string& bytes)
{
    WriteFileText(dir.Path() / "user" / "hiscore.dat", bytes);
}

std::string HiscoreTest::FileText()
{
    std::string bytes = FileBytes();
    if (bytes.size() <= 8)
        return std::string();
    TCipher cipher(kKey);
    // All but the last eight bytes are deciphered, so a file of eight bytes or fewer gives empty
    // text.
    int length = static_cast<int>(bytes.size()) - 8;
    // The first call, with no output buffer, supplies the size; the extra zero byte ends the
    // string, so the returned text stops at its first zero.
    std::vector<char> plain(static_cast<size_t>(cipher.Decrypt(bytes.data(), length, nullptr, 0, false)) + 1, '\0');
    cipher.Decrypt(bytes.data(), length, plain.data(), static_cast<int>(plain.size()), false);
    return plain.data();
}

std::string HiscoreTest::LogText()
{
    return ReadFileText(dir.Path() / "logfile.txt");
}

HiscoreTest::TFinish HiscoreTest::Finish(TQxHiscores& client, int frames)
{
    TFinish finish;
    char error[128] = "untouched";
    // A negative `frames` means no limit. finish.frames counts only polls that answered 1, so a
    // request done on the first poll reports 0 frames.
    for (; frames < 0 || finish.frames < frames; ++finish.frames) {
        finish.result = client.Poll(error, sizeof error, &finish.accepted);
        if (finish.result != 1)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    finish.error = finish.result == 2 ? error : "";
    return finish;
}

std::string Repeat(const std::string& text, size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Searching on from at + 1 counts overlapping matches: Count("aaa", "aa") is 2.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string SealText(const std::string& text)
{
    TCipher cipher(kKey);
    std::vector<uint8_t> file = SealHiscoreText(text.data(), static_cast<int>(text.size()), cipher);
    return std::string(file.begin(), file.end());
}

}  // namespace nettest
