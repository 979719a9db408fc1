/*
 * Runs the built qxpk and zxml tools end to end: each test builds its input in a TempDir, starts
 * the tool through a shell pipe with RunTool, and checks the exit code, the printed text and the
 * files left behind. Successful runs are compared byte for byte with a fixture or read back
 * through InflateZxml. Failing runs must exit with 1, name the cause, and leave neither the output
 * nor its ".tmp" file.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/files/xmlnode.h"
#include "tests/support/testenv.h"

namespace {

using ostrand::test::Fixture;
using ostrand::test::ReadFileText;
using ostrand::test::TempDir;
using ostrand::test::WriteFileText;

// Runs a tool from the build with its arguments quoted; gives its exit code (-1 when it did not
// exit normally, as on an uncaught exception) and what it printed.
int RunTool(const std::string& tool, const std::string& first, const std::string& second, std::string& output)
{
    // Each argument is wrapped in single quotes for the shell, and stderr is merged into the pipe
    // so error messages reach `output`.
    std::string command = std::string(OSTRAND_BIN_DIR) + "/" + tool + " '" + first + "' '" + second + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[256];
    size_t got;
    // Reads until fread returns 0, at end of stream or on error, appending only the bytes actually
    // read.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    int status = pclose(pipe);
    // pclose gives a wait status; a tool killed by a signal is not WIFEXITED and is reported as
    // -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(QxpkTool, PacksAFolderAsTheFixtureWasMade)
{
    TempDir dir;
    // The result must equal the fixture byte for byte, so these names and contents, CRLF line ends
    // included, have to match what the fixture was packed from.
    WriteFileText(dir.Path() / "in/config/Items.xml", "<items count=\"2\"/>\n");
    WriteFileText(dir.Path() / "in/scripts/dos.lua", "a = 1\r\nb = 2\r\n");
    std::string output;
    ASSERT_EQ(RunTool("qxpk", dir / "in", dir / "out.qxp", output), 0) << output;
    EXPECT_EQ(ReadFileText(dir.Path() / "out.qxp"), ReadFileText(Fixture("files/sample.qxp")));
}

TEST(QxpkTool, FailsNamingWhatItCannotRead)
{
    TempDir dir;
    WriteFileText(dir.Path() / "in/good.txt", "good");
    // A regular file whose every read fails, even for root.
    std::filesystem::create_symlink("/proc/self/mem", dir.Path() / "in/unreadable.bin");
    // A regular file given where a folder is expected.
    WriteFileText(dir.Path() / "plain.txt", "not a folder");
    // Each case pairs the folder passed to qxpk with the text its error message must contain.
    const struct {
        std::string folder;
        const char* named;
    } cases[] = {
        {dir / "in", "unreadable.bin"},
        {dir / "plain.txt", "plain.txt"},
        {dir / "missing", "missing"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(RunTool("qxpk", c.folder, dir / "out.qxp", output), 1) << c.folder;
        EXPECT_NE(output.find(c.named), std::string::npos) << output;
        // Both the final file and its temporary must be absent after a failure.
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.qxp")) << c.folder;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.qxp.tmp")) << c.folder;
    }
}

TEST(ZxmlTool, WrapsTextTheReaderReadsBack)
{
    TempDir dir;
    WriteFileText(dir.Path() / "in.xml", "<settings><setting name=\"a\" value=\"1\"/></settings>");
    std::string output;
    ASSERT_EQ(RunTool("zxml", dir / "in.xml", dir / "out.zxml", output), 0) << output;
    std::string container = ReadFileText(dir.Path() / "out.zxml");
    std::string text;
    // InflateZxml returns false when the container does not unpack, which stops the test here.
    ASSERT_TRUE(InflateZxml(container.data(), container.size(), text));
    EXPECT_EQ(text, ReadFileText(dir.Path() / "in.xml"));
}

TEST(ZxmlTool, RefusesInputItCannotReadOrTheEngineWouldRefuse)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "folder.xml");
    // Sparse, so the test writes no data: the size alone must be refused before reading.
    WriteFileText(dir.Path() / "huge.xml", "");
    // One byte over kMaxZxmlText, so the tool has to refuse on the size alone.
    std::filesystem::resize_file(dir.Path() / "huge.xml", uintmax_t{kMaxZxmlText} + 1);
    std::filesystem::create_symlink("/proc/self/mem", dir.Path() / "unreadable.xml");
    const struct {
        const char* input;
        const char* said;
    } cases[] = {
        {"folder.xml", "folder.xml"},
        {"missing.xml", "missing.xml"},
        {"unreadable.xml", "unreadable.xml"},
        {"huge.xml", "more than the"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(RunTool("zxml", dir / c.input, dir / "out.zxml", output), 1) << c.input;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.zxml")) << c.input;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.zxml.tmp")) << c.input;
    }
}

}  // namespace
