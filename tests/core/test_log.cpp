// The log writer, run in a helper process copied to a folder of the test's
// own, so that the log file is the test's alone.
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <vector>
#include "core_test_paths.h"

using coretest::CopyFromBin;
using coretest::Quote;

namespace {
// 10485760 bytes. A log of exactly this size still gets the next line; one byte more and the file
// starts again.
const size_t kLimit = 0xA00000;

// exitCode stays -1 until the helper has run. After the path, each result is what one Write call
// returned, as text.
struct LogRun {
    int exitCode = -1;
    std::vector<std::string> results;  // the log path, then one result per line
};

// Each test has a folder of its own with a copy of the helper in it. As long as the helper loads
// neither Torvane.dll nor QuarnNet.dll, its log goes beside that copy, at logPath.
class LogWriter : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testutil::MakeTempFolder("log");
        ASSERT_FALSE(folder.empty());
        exe = folder + "core_helper.exe";
        ASSERT_TRUE(CopyFromBin("core_helper.exe", exe));
        logPath = folder + "log4c.log";
    }

    // args is passed on as it stands, so the caller quotes paths and empty texts.
    LogRun Run(const std::string& args) {
        LogRun run;
        std::string out = folder + "result.txt";
        // Without this, a helper that stops early would leave the results of the run before to be
        // read as its own.
        DeleteFileA(out.c_str());
        run.exitCode = coretest::RunHelper(exe, "log " + Quote(out) + " " + args);
        std::istringstream in(testutil::ReadFile(out));
        for (std::string line; std::getline(in, line);) run.results.push_back(line);
        return run;
    }

    // The file is written in text mode: every line ends with CR LF.
    static std::vector<std::string> Lines(const std::string& text) {
        // Cuts at each CR LF. For "a\r\nb\r\n" start moves from 0 to 3 to 6, the size of the text;
        // a rest without CR LF is left out of the result but fails the check below.
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t nl; (nl = text.find("\r\n", start)) != std::string::npos; start = nl + 2)
            lines.push_back(text.substr(start, nl - start));
        EXPECT_EQ(start, text.size()) << "the file must end with a full line";
        return lines;
    }

    std::string folder, exe, logPath;
};

// Date, time with milliseconds after a third colon, and the thread id in lower-case hex, as in
// "03:04:05:006 TID:0x1a2c ". The closing space belongs to the prefix, so the text starts right
// after it.
const std::regex kLinePrefix(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3} TID:0x[0-9a-f]+ )");

std::string TextOf(const std::string& line) {
    std::smatch m;
    // A line without the prefix comes back marked, so the caller's comparison fails and shows it.
    if (!std::regex_search(line, m, kLinePrefix)) return "<bad line: " + line + ">";
    return m.suffix();
}
}

TEST_F(LogWriter, LineFormatLevelsAndEmptyTexts) {
    // Five pairs of level and text. Write returns 0 for level 1 and for the empty text, 1 for the
    // others, and just those three reach the file.
    LogRun run = Run("1 level-one 3 \"\" 2 level-two 3 \"100% %s %d %n\" 3 构件库日志");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.results.size(), 6u);
    EXPECT_EQ(run.results[0], logPath);
    EXPECT_EQ(run.results[1], "0");
    EXPECT_EQ(run.results[2], "0");
    EXPECT_EQ(run.results[3], "1");
    EXPECT_EQ(run.results[4], "1");
    EXPECT_EQ(run.results[5], "1");

    std::vector<std::string> lines = Lines(testutil::ReadFile(logPath));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(TextOf(lines[0]), "level-two");
    // The text must arrive unchanged, which it would not if it were used as a format string.
    EXPECT_EQ(TextOf(lines[1]), "100% %s %d %n");
    EXPECT_EQ(TextOf(lines[2]), "构件库日志");
}

TEST_F(LogWriter, AppendsAcrossProcesses) {
    ASSERT_EQ(Run("3 first").exitCode, 0);
    ASSERT_EQ(Run("3 second").exitCode, 0);
    std::vector<std::string> lines = Lines(testutil::ReadFile(logPath));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(TextOf(lines[0]), "first");
    EXPECT_EQ(TextOf(lines[1]), "second");
}

TEST_F(LogWriter, FileOfExactlyTheLimitIsAppendedTo) {
    ASSERT_TRUE(testutil::WriteFile(logPath, std::string(kLimit, 'x')));
    ASSERT_EQ(Run("3 appended").exitCode, 0);
    std::string text = testutil::ReadFile(logPath);
    ASSERT_GT(text.size(), kLimit);
    // The first byte that is not 'x' sits right at the old end: nothing was cut, and no line break
    // was put in between.
    EXPECT_EQ(text.find_first_not_of('x'), kLimit);
    // The 2 leaves out the closing CR LF.
    EXPECT_EQ(TextOf(text.substr(kLimit, text.size() - kLimit - 2)), "appended");
    EXPECT_EQ(text.compare(text.size() - 2, 2, "\r\n"), 0);
}

TEST_F(LogWriter, FileOverTheLimitStartsAgain) {
    ASSERT_TRUE(testutil::WriteFile(logPath, std::string(kLimit + 1, 'x')));
    LogRun run = Run("3 fresh");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.results.size(), 2u);
    EXPECT_EQ(run.results[1], "1");
    std::vector<std::string> lines = Lines(testutil::ReadFile(logPath));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(TextOf(lines[0]), "fresh");
}

TEST_F(LogWriter, OverSizeFileThatCannotBeDeletedDropsTheLine) {
    ASSERT_TRUE(testutil::WriteFile(logPath, std::string(kLimit + 1, 'x')));
    // Without FILE_SHARE_DELETE the file cannot be deleted while this handle is open, yet other
    // processes may still open it for reading and writing.
    HANDLE held = CreateFileA(logPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    LogRun run = Run("3 lost");
    CloseHandle(held);
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.results.size(), 2u);
    // Write reports 1 although the line is lost, so its result does not prove that a line was
    // stored.
    EXPECT_EQ(run.results[1], "1");
    EXPECT_EQ(testutil::ReadFile(logPath), std::string(kLimit + 1, 'x'));
}

TEST_F(LogWriter, FollowsTheLoadedLibrary) {
    std::string qn = folder + "qn\\";
    ASSERT_TRUE(CreateDirectoryA(qn.c_str(), nullptr));
    ASSERT_TRUE(CopyFromBin("core_probe.dll", qn + "QuarnNet.dll"));
    // The helper loads the library before it first asks for the log object, so the path is already
    // that of the library's folder.
    LogRun run = Run("--load " + Quote(qn + "QuarnNet.dll") + " 3 beside-quarnnet");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_FALSE(run.results.empty());
    EXPECT_EQ(run.results[0], qn + "log4c.log");
    std::vector<std::string> lines = Lines(testutil::ReadFile(qn + "log4c.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(TextOf(lines[0]), "beside-quarnnet");
}

TEST_F(LogWriter, FallsBackToDriveCWhenNoFolderCanBeCut) {
    const std::string file = "\\Torvane.dll";
    // Pads the folder name so that the library's path has exactly 256 characters, too long for the
    // folder rule. With a folder of 40 characters and the 12 of file, that takes 204 times 'd'.
    std::string dir = folder + std::string(256 - folder.size() - file.size(), 'd');
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    ASSERT_TRUE(CopyFromBin("core_probe.dll", dir + file));
    char marker[64];
    // The log on drive C outlives the test, so process id and tick count mark this run's line.
    snprintf(marker, sizeof(marker), "fallback-%lu-%lu", GetCurrentProcessId(), GetTickCount());
    LogRun run = Run("--load " + Quote(dir + file) + " 3 " + marker);
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.results.size(), 2u);
    EXPECT_EQ(run.results[0], "c:\\log4c.log");
    EXPECT_EQ(run.results[1], "1");
    std::string text = testutil::ReadFile("c:\\log4c.log");
    EXPECT_NE(text.find(std::string(" ") + marker + "\r\n"), std::string::npos);
}

TEST_F(LogWriter, NamedThreadStartIsLogged) {
    std::string out = folder + "thread.txt";
    ASSERT_EQ(coretest::RunHelper(exe, "thread " + Quote(out)), 0);
    EXPECT_EQ(testutil::ReadFile(out), "5");
    std::vector<std::string> lines = Lines(testutil::ReadFile(logPath));
    // The thread's start is the one thing logged; its result, 5, goes to the output file instead.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(TextOf(lines[0]), std::regex(R"(\[INFO\]: Create 'Probe' thread\(0x[0-9a-f]+\) success!)")))
        << lines[0];
}

// Callers log between a failing socket call and reading its error code.
TEST_F(LogWriter, LeavesTheThreadsLastErrorAsItFoundIt) {
    // Creating the file, appending to it, and starting it again past the
    // limit: each open changes the thread's error inside the writer.
    std::string out = folder + "errors.txt";
    ASSERT_EQ(coretest::RunHelper(exe, "logerr " + Quote(out) + " created appended"), 0);
    ASSERT_TRUE(testutil::WriteFile(logPath, std::string(kLimit + 1, 'x')));
    std::string out2 = folder + "errors2.txt";
    ASSERT_EQ(coretest::RunHelper(exe, "logerr " + Quote(out2) + " restarted"), 0);
    const std::string expected = "1 10035 10035\n";
    EXPECT_EQ(testutil::ReadFile(out), expected + expected);
    EXPECT_EQ(testutil::ReadFile(out2), expected);
    std::vector<std::string> lines = Lines(testutil::ReadFile(logPath));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(TextOf(lines[0]), "restarted");
}
