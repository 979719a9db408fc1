#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/string.h"
#include "engine/net/qxhiscores.h"
#include "tests/support/testenv.h"

namespace nettest {

constexpr const char* kKey = "Zb7qLw2KfR9x";

// A hiscore client in a temporary user folder and program folder, with guids counted up from 1
// so the files it writes are the same on every run.
class HiscoreTest : public ::testing::Test {
protected:
    HiscoreTest();
    ~HiscoreTest() override;

    std::unique_ptr<TQxHiscores> Client(bool keepLocal = true);
    // Writes "hiscoreserver.txt" into the program folder.
    void PointAt(const std::string& address);
    std::string FileBytes();
    void WriteFileBytes(const std::string& bytes);
    // The deciphered text of the hiscore file, up to its zero byte.
    std::string FileText();
    std::string LogText();
    // Polls once a frame until the request ends, or for `frames` frames; returns Poll's last
    // answer. However loaded the machine, a request that ends does so within the frames'
    // generous deadline.
    struct TFinish {
        int result = 1;
        std::string error;
        bool accepted = false;
        int frames = 0;
    };
    TFinish Finish(TQxHiscores& client, int frames = -1);

    ostrand::test::TempDir dir;
    int guids = 0;
};

// The bytes of a hiscore file holding `text` (no zero byte is added).
std::string SealText(const std::string& text);

std::string Repeat(const std::string& text, size_t times);
// How often `part` occurs in `text`.
size_t Count(const std::string& text, const std::string& part);

}  // namespace nettest
