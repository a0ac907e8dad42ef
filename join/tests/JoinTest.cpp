// Runs the built plenmor-join on small files written into a temporary folder and checks its
// output bytes, messages, exit status, and that a failure leaves the output file as it was.
#include "Version.h"
#include "document/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale.h>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1; // 128 + signal number when the program was killed
    std::string standardOutput;
    std::string standardError;
};

std::string ReadFile(const fs::path& path) { return plenmor::testing::ReadFile(path.string()); }

void WriteFile(const fs::path& path, const std::string& bytes)
{
    plenmor::testing::WriteFile(path.string(), bytes);
}

// The environment of the program: ours, with the locale set to `locale` alone.
std::vector<std::string> EnvironmentWithLocale(const std::string& locale)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry(*variable);
        if (!entry.starts_with("LC_") && !entry.starts_with("LANG"))
            variables.emplace_back(entry);
    }
    variables.push_back("LC_ALL=" + locale);
    return variables;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The child's exit status. A program that has not ended after a minute is hanging: it is killed,
// so that the test fails instead of blocking the run.
int WaitFor(pid_t child)
{
    constexpr auto kPatience = std::chrono::seconds(60);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "plenmor-join did not end within a minute; killed";
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status;
}

// A temporary folder holding the files of one test, and the program run inside it.
class JoinFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "plenmor-join-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        folder = root / "work";
        fs::create_directory(folder);
    }

    void TearDown() override
    {
        if (!root.empty())
            fs::remove_all(root);
    }

    void Write(const std::string& name, const std::string& bytes)
    {
        WriteFile(folder / name, bytes);
    }
    std::string Read(const std::string& name) const { return ReadFile(folder / name); }

    // Runs plenmor-join in the folder. Standard output goes to `standardOutputPath` when given,
    // else it is captured. Standard input is /dev/null, or a pipe that `standardInput` is
    // written into while the program runs.
    RunResult Run(std::vector<std::string> arguments, const std::string& locale = "C",
        const std::optional<std::string>& standardOutputPath = std::nullopt,
        const std::optional<std::string>& standardInput = std::nullopt) const
    {
        const std::string outputCapture = (root / "stdout").string();
        const std::string errorCapture = (root / "stderr").string();
        const std::string& outputTarget = standardOutputPath.value_or(outputCapture);

        int pipeEnds[2] = { -1, -1 };
        if (standardInput && ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "cannot make a pipe";
            return {};
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (standardInput)
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(
            &actions, STDOUT_FILENO, outputTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO, errorCapture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

        arguments.insert(arguments.begin(), PLENMOR_JOIN_PROGRAM);
        std::vector<char*> argv = PointersTo(arguments);
        std::vector<std::string> environment = EnvironmentWithLocale(locale);
        std::vector<char*> envp = PointersTo(environment);

        RunResult result;
        pid_t child = 0;
        const int spawnError = ::posix_spawn(
            &child, PLENMOR_JOIN_PROGRAM, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        std::thread writer;
        if (standardInput) {
            ::close(pipeEnds[0]);
            // A program that stops reading makes the writes fail: SIGPIPE is blocked in this
            // thread alone, and lost with it.
            writer = std::thread([&bytes = *standardInput, end = pipeEnds[1]] {
                sigset_t pipeSignal;
                sigemptyset(&pipeSignal);
                sigaddset(&pipeSignal, SIGPIPE);
                ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
                for (std::size_t done = 0; done < bytes.size();) {
                    const ssize_t wrote = ::write(end, bytes.data() + done, bytes.size() - done);
                    if (wrote <= 0)
                        break;
                    done += static_cast<std::size_t>(wrote);
                }
                ::close(end);
            });
        }
        if (spawnError != 0) {
            if (writer.joinable())
                writer.join();
            ADD_FAILURE() << "cannot start " << PLENMOR_JOIN_PROGRAM << ": error " << spawnError;
            return result;
        }
        const int status = WaitFor(child);
        if (writer.joinable())
            writer.join();
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (!standardOutputPath)
            result.standardOutput = ReadFile(outputCapture);
        result.standardError = ReadFile(errorCapture);
        return result;
    }

    fs::path root;
    fs::path folder; // the program's working folder, where the tests' files are
};

// ---------------------------------------------------------------------------------------------
// Joined output: files 1.txt, 2.txt, ... with the given bytes, joined in that order.

using plenmor::testing::Repeated;

struct JoinCase {
    const char* name;
    const char* codePage;
    std::vector<std::string> files;
    std::string expected;
};

void PrintTo(const JoinCase& joinCase, std::ostream* stream) { *stream << joinCase.name; }

class JoinedOutput : public JoinFixture, public ::testing::WithParamInterface<JoinCase> { };

TEST_P(JoinedOutput, StandardOutputAndOutputFileHoldTheJoinedBytes)
{
    const JoinCase& joinCase = GetParam();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < joinCase.files.size(); ++i) {
        names.push_back(std::to_string(i + 1) + ".txt");
        Write(names.back(), joinCase.files[i]);
    }
    std::vector<std::string> arguments { "--code-page", joinCase.codePage };
    arguments.insert(arguments.end(), names.begin(), names.end());

    const RunResult toStandardOutput = Run(arguments);
    EXPECT_EQ(toStandardOutput.exitCode, 0);
    EXPECT_EQ(toStandardOutput.standardError, "");
    EXPECT_TRUE(plenmor::testing::SameBytes(toStandardOutput.standardOutput, joinCase.expected));

    arguments.insert(arguments.begin(), { "-o", "joined.txt" });
    const RunResult toFile = Run(arguments);
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_EQ(toFile.standardError, "");
    EXPECT_EQ(toFile.standardOutput, "");
    EXPECT_TRUE(plenmor::testing::SameBytes(Read("joined.txt"), joinCase.expected));
}

// The byte rules themselves (normalisation, the add rule over several files, lead bytes per code
// page) are pinned beside the joining stream in the text model's tests; these cases show that
// the program loads, appends and writes a large result through both kinds of output.
const JoinCase kJoinCases[] = {
    { "EveryKindOfBreakBecomesCrLf", "GBK", { "a\nb\rc\r\nd\n\re\r\r\nf" },
        "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n\r\nf" },
    { "AfterTextWithoutBreakLinesArePrecededByOne", "GBK", { "x", "a\n\nb\n" }, "x\r\na\r\n\r\nb" },
    // Far more than one write of output, after small files.
    { "LargeFileAfterSmallOnes", "GBK", { "a", "b", std::string(300000, '\n') },
        "a\r\nb" + Repeated("\r\n", 300000) },
};

INSTANTIATE_TEST_SUITE_P(Join, JoinedOutput, ::testing::ValuesIn(kJoinCases),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// The command line: option forms, file names that look like options, the locale's code page.

struct CommandCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files; // name, bytes
    std::vector<std::string> arguments;
    const char* locale;
    std::string expected;
    std::string warnings = {}; // on standard error
};

void PrintTo(const CommandCase& commandCase, std::ostream* stream) { *stream << commandCase.name; }

class CommandLine : public JoinFixture, public ::testing::WithParamInterface<CommandCase> { };

TEST_P(CommandLine, JoinsTheNamedFiles)
{
    const CommandCase& commandCase = GetParam();
    if (std::string(commandCase.locale) != "C") {
        const locale_t available = ::newlocale(LC_ALL_MASK, commandCase.locale, nullptr);
        if (available == nullptr)
            GTEST_SKIP() << "locale " << commandCase.locale << " is not installed";
        ::freelocale(available);
    }
    for (const auto& [name, bytes] : commandCase.files)
        Write(name, bytes);

    const RunResult result = Run(commandCase.arguments, commandCase.locale);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, commandCase.warnings);
    EXPECT_EQ(result.standardOutput, commandCase.expected);
}

// The warning for a file told in another code page than the join's.
std::string OtherCodePageWarning(
    std::string_view file, std::string_view told, std::string_view join)
{
    return "plenmor-join: warning: " + std::string(file) + " is " + std::string(told)
        + " text, not " + std::string(join)
        + " as the join is; joined as it is (--convert converts it)\n";
}

const CommandCase kCommandCases[] = {
    { "DotSlashDashNamesAFileCalledDash", { { "-", "dash\n" } }, { "./-" }, "C", "dash\r\n" },
    { "DoubleDashEndsTheOptions", { { "-o", "oh\n" }, { "--help", "hm" } },
        { "--", "-o", "--help" }, "C", "oh\r\nhm\r\n" },
    { "CodePageWithEqualsSign", { { "a", "\xA0\n" } }, { "--code-page=gbk", "a" }, "C", "\xA0\n" },
    { "CodePageByWindowsNumber", { { "a", "\xA0\n" } }, { "--code-page", "936", "a" }, "C",
        "\xA0\n" },
    { "OptionsAfterFiles", { { "a", "\xA0\n" } }, { "a", "--code-page", "GBK" }, "C", "\xA0\n" },
    { "GbkLocaleLeadsWithGbkBytes", { { "a", "\xA0\n" } }, { "a" }, "zh_CN.GBK", "\xA0\n" },
    { "CLocaleHasNoLeadBytes", { { "a", "\xA0\n" } }, { "a" }, "C", "\xA0\r\n" },
    { "OptionOverridesTheLocale", { { "a", "\xA0\n" } }, { "--code-page", "UTF-8", "a" },
        "zh_CN.GBK", "\xA0\r\n" },
};

INSTANTIATE_TEST_SUITE_P(Join, CommandLine, ::testing::ValuesIn(kCommandCases),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(JoinFixture, OutputOptionFormsWriteTheFile)
{
    Write("a", "a\n");
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>> {
             { "-oout1", "a" }, { "--output", "out2", "a" }, { "--output=out3", "a" } }) {
        const RunResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 0) << arguments[0];
        EXPECT_EQ(result.standardOutput, "") << arguments[0];
    }
    EXPECT_EQ(Read("out1"), "a\r\n");
    EXPECT_EQ(Read("out2"), "a\r\n");
    EXPECT_EQ(Read("out3"), "a\r\n");
}

// Nothing is written before every file has been read, so the output may replace an input.
TEST_F(JoinFixture, OutputMayBeOneOfTheInputs)
{
    Write("all.txt", "a\n");
    Write("more.txt", "b\n");
    const RunResult result = Run({ "-o", "all.txt", "all.txt", "more.txt", "all.txt" });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(Read("all.txt"), "a\r\nb\r\na\r\n");
}

// The checks keep files open for the join: never so many that the join runs out of descriptors,
// however few the process may have.
TEST_F(JoinFixture, ManyFilesJoinUnderALowLimitOfOpenFiles)
{
    std::vector<std::string> arguments { "--code-page", "GBK" };
    std::string expected;
    for (int index = 0; index < 300; ++index) {
        arguments.push_back(std::to_string(index) + ".txt");
        Write(arguments.back(), "line " + std::to_string(index) + "\n");
        expected += "line " + std::to_string(index) + "\r\n";
    }
    struct rlimit saved { };
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 40;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const RunResult result = Run(arguments);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(plenmor::testing::SameBytes(result.standardOutput, expected));
}

// Standard output is written as the files are read; a reader that goes away part way makes the
// write fail with the message saving gives, instead of ending the program with SIGPIPE.
TEST_F(JoinFixture, ReaderThatLeavesGivesAStreamWriteError)
{
    Write("big.txt", Repeated("line\n", 400000));
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    std::thread reader([this] {
        // Opening waits for the joiner to open its end; one read, then the reader leaves.
        const int descriptor = ::open((folder / "fifo").c_str(), O_RDONLY);
        char bytes[4096];
        if (descriptor >= 0) {
            [[maybe_unused]] const ssize_t got = ::read(descriptor, bytes, sizeof bytes);
            ::close(descriptor);
        }
    });
    const RunResult result = Run({ "big.txt" }, "C", (folder / "fifo").string());
    reader.join();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, "plenmor-join: Stream write error.\n");
}

TEST_F(JoinFixture, HelpExplainsTheUsage)
{
    const RunResult result = Run({ "--help" });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_TRUE(result.standardOutput.starts_with("Usage: plenmor-join [--code-page NAME] "
                                                  "[--convert] [-o OUTPUT] FILE...\n"
                                                  "  or:  plenmor-join --detect FILE...\n"))
        << result.standardOutput;
}

// ---------------------------------------------------------------------------------------------
// Telling code pages: --detect, and --code-page auto.

// 周末的早上，我和妹妹一起去公园散步。 in GBK and 週末的早上，我和妹妹一起去公園散步。 in Big5.
const std::string kGbkLine = "\xD6\xDC\xC4\xA9\xB5\xC4\xD4\xE7\xC9\xCF\xA3\xAC\xCE\xD2\xBA\xCD"
                             "\xC3\xC3\xC3\xC3\xD2\xBB\xC6\xF0\xC8\xA5\xB9\xAB\xD4\xB0\xC9\xA2"
                             "\xB2\xBD\xA1\xA3";
const std::string kBig5Line = "\xB6\x67\xA5\xBD\xAA\xBA\xA6\xAD\xA4\x57\xA1\x41\xA7\xDA\xA9\x4D"
                              "\xA9\x66\xA9\x66\xA4\x40\xB0\x5F\xA5\x68\xA4\xBD\xB6\xE9\xB4\xB2"
                              "\xA8\x42\xA1\x43";
// 周末的早上 in UTF-8, and Дом у реки in KOI8-R.
const std::string kUtf8Line = "\xE5\x91\xA8\xE6\x9C\xAB\xE7\x9A\x84\xE6\x97\xA9\xE4\xB8\x8A";
const std::string kKoi8Line = "\xE4\xCF\xCD \xD5 \xD2\xC5\xCB\xC9";

TEST_F(JoinFixture, DetectTellsEachFilesCodePage)
{
    Write("ascii.txt", "plain text\n");
    Write("utf8.txt", kUtf8Line + "\n");
    Write("gbk.txt", kGbkLine + "\r\n");
    Write("big5.txt", kBig5Line);
    Write("koi8.txt", kKoi8Line + "\n");
    Write("nul.txt", "ascii\n" + std::string(1, '\0') + kGbkLine);
    Write("empty.txt", "");
    const RunResult result = Run({ "--detect", "ascii.txt", "utf8.txt", "gbk.txt", "big5.txt",
        "koi8.txt", "nul.txt", "empty.txt" });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput,
        "ascii.txt: ASCII\nutf8.txt: UTF-8\ngbk.txt: GBK\nbig5.txt: Big5\nkoi8.txt: KOI8-R\n"
        "nul.txt: ASCII\nempty.txt: ASCII\n");
}

// UTF-16 and UTF-32 are told by their byte-order marks, which the NUL bytes after them do not
// hide; a file is read on as far as telling needs, past a long ASCII start.
TEST_F(JoinFixture, DetectTellsWideTextsByTheirMarksAndReadsPastAsciiStarts)
{
    Write("16le.txt", "\xFF\xFE\x2C\x7B\r\0\n\0"s);
    Write("16be.txt", "\xFE\xFF\x7B\x2C\0\r\0\n"s);
    Write("32le.txt", "\xFF\xFE\0\0\x2C\x7B\0\0\r\0\0\0"s);
    Write("32be.txt", "\0\0\xFE\xFF\0\0\x7B\x2C"s);
    Write("nuls.txt", "\0\0\0\x2C\r\0\n\0"s);
    Write("ascii-gbk.txt", std::string(70000, 'a') + kGbkLine);
    Write("ascii-utf8.txt", std::string(70000, 'a') + Repeated(kUtf8Line + "\n", 10));
    const RunResult result = Run({ "--detect", "16le.txt", "16be.txt", "32le.txt", "32be.txt",
        "nuls.txt", "ascii-gbk.txt", "ascii-utf8.txt" });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput,
        "16le.txt: UTF-16LE\n16be.txt: UTF-16BE\n32le.txt: UTF-32LE\n32be.txt: UTF-32BE\n"
        "nuls.txt: ASCII\nascii-gbk.txt: GBK\nascii-utf8.txt: UTF-8\n");
}

// Short GBK titles that are valid UTF-8 too are told GBK: UTF-8 reads them as no plausible text.
TEST_F(JoinFixture, DetectTellsShortGbkTitlesAsGbk)
{
    Write("mulu.txt", "\xC4\xBF\xC2\xBC\r\n");
    Write("zhu.txt", "\xD7\xA2");
    Write("cafe.txt", "caf\xC3\xA9\n");
    const RunResult result = Run({ "--detect", "mulu.txt", "zhu.txt", "cafe.txt" }, "zh_CN.GBK");
    EXPECT_EQ(result.exitCode, 0);
    // Two characters do not settle it: the runner-up is named too.
    EXPECT_EQ(result.standardOutput,
        "mulu.txt: GBK (or Big5)\nzhu.txt: GBK (or UTF-8)\ncafe.txt: UTF-8\n");
}

// A kilobyte of text settles its code page, also between close ones (KOI8-U's і ї є ґ, which
// KOI8-R reads as box-drawing signs; windows-1257's š ž, which windows-1252 reads as ð þ); a
// stray byte does not, and the runner-up is named after the guess.
TEST_F(JoinFixture, DetectNamesTheRunnerUpWhereTheTextDoesNotSettleIt)
{
    // Її батько ґрунтовно ремонтував ґанок, а ми їли вишні й співали пісні про Київ. in KOI8-U.
    Write("uk.txt",
        Repeated("\xB7\xA7 \xC2\xC1\xD4\xD8\xCB\xCF \xAD\xD2\xD5\xCE\xD4\xCF\xD7\xCE\xCF "
                 "\xD2\xC5\xCD\xCF\xCE\xD4\xD5\xD7\xC1\xD7 \xAD\xC1\xCE\xCF\xCB, \xC1 \xCD\xC9 "
                 "\xA7\xCC\xC9 \xD7\xC9\xDB\xCE\xA6 \xCA \xD3\xD0\xA6\xD7\xC1\xCC\xC9 "
                 "\xD0\xA6\xD3\xCE\xA6 "
                 "\xD0\xD2\xCF \xEB\xC9\xA7\xD7. ",
            14));
    // Šiandien žiemos rytas buvo šaltas, todėl vaikai žaidė namuose ir gėrė arbatą. in
    // windows-1257.
    Write("lt.txt",
        Repeated("\xD0iandien \xFEiemos rytas buvo \xF0"
                 "altas, tod\xEBl vaikai \xFE"
                 "aid\xEB namuose ir g\xEBr\xEB arbat\xE0. ",
            14));
    Write("stray.txt", "tail\xFE");
    const RunResult result = Run({ "--detect", "uk.txt", "lt.txt", "stray.txt" }, "C.UTF-8");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput,
        "uk.txt: KOI8-U\nlt.txt: windows-1257\nstray.txt: windows-1252 (or windows-1250)\n");
}

// A join of the document's own text warns about nothing: the add rule's byte files, thousands of
// tiny files with a stray byte each, short titles; a real UTF-8 chapter among them still warns.
TEST_F(JoinFixture, OwnTextAndThinEvidenceJoinWithoutWarnings)
{
    std::vector<std::string> arguments { "--code-page", "GBK", "-o", "out.txt" };
    const std::vector<std::string> byteFiles { "x\x81\ny\r\n", "tail\xFE", "\x80\xFF\x81\r\n\x81",
        "z7\x81", "\xA0\n", "\xC4\xBF\xC2\xBC", "\xD7\xA2", kGbkLine, Repeated("\xDF\x40", 7000) };
    for (std::size_t index = 0; index < byteFiles.size(); ++index) {
        Write("byte" + std::to_string(index), byteFiles[index]);
        arguments.push_back("byte" + std::to_string(index));
    }
    for (int index = 0; index < 2000; ++index) {
        const std::string name = "tiny" + std::to_string(index);
        Write(name, "line " + std::to_string(index) + std::string(1, char(0x80 + index % 128)));
        arguments.push_back(name);
    }
    const RunResult quiet = Run(arguments, "zh_CN.GBK");
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.standardError, "");

    Write("utf8.txt", kUtf8Line + "\n");
    arguments.push_back("utf8.txt");
    const RunResult warned = Run(arguments, "zh_CN.GBK");
    EXPECT_EQ(warned.standardError, OtherCodePageWarning("utf8.txt", "UTF-8", "GBK"));
}

// A file that cannot be read gets the joiner's message; the files after it are still told.
TEST_F(JoinFixture, DetectReportsAFileThatCannotBeReadAndGoesOn)
{
    Write("gbk.txt", kGbkLine);
    fs::create_directory(folder / "sub");
    const RunResult result = Run({ "--detect", "missing.txt", "gbk.txt", "sub", "gbk.txt" });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError,
        "plenmor-join: Cannot open file missing.txt.\nplenmor-join: Cannot open file sub.\n");
    EXPECT_EQ(result.standardOutput, "gbk.txt: GBK\ngbk.txt: GBK\n");
}

// The code page decides whether a CR or LF after a lead byte is a break: the line "\xA0\n" is
// one line without a break under GBK, which the append ends with CR LF, and one with a break
// without lead bytes.
const CommandCase kAutoCases[] = {
    { "AutoTakesTheFirstTellingFilesCodePage",
        { { "a", "ascii\n" }, { "b", kGbkLine + "\n" }, { "c", "\xA0\n" } },
        { "--code-page", "auto", "a", "b", "c" }, "C", "ascii\r\n" + kGbkLine + "\r\n\xA0\n\r\n" },
    { "AutoWithUtf8First",
        { { "a", kUtf8Line + "\n" }, { "b", kGbkLine + "\n" }, { "c", "\xA0\n" } },
        { "--code-page=auto", "a", "b", "c" }, "zh_CN.GBK",
        kUtf8Line + "\r\n" + kGbkLine + "\r\n\xA0\r\n", OtherCodePageWarning("b", "GBK", "UTF-8") },
    // A stray byte tells no code page surely: the first file that does decides.
    { "AutoSkipsAThinFirstFile", { { "a", "\xA0\n" }, { "b", kGbkLine + "\n" } },
        { "--code-page", "auto", "a", "b" }, "C", "\xA0\n\r\n" + kGbkLine },
    // Where no file tells surely, the first that is not plain ASCII decides, not the last: GBK
    // joins "\xA0\n" as one character, a single-byte code page as a line.
    { "AutoTakesTheFirstThinFileNotTheLast", { { "a", "\xD6\xD0\n" }, { "b", "\xA0\n" } },
        { "--code-page", "auto", "a", "b" }, "C", "\xD6\xD0\r\n\xA0\n\r\n" },
    { "AutoWithAsciiAlone", { { "a", "ascii\n" }, { "b", "more\r" } },
        { "--code-page", "auto", "a", "b" }, "C", "ascii\r\nmore\r\n" },
};

INSTANTIATE_TEST_SUITE_P(Auto, CommandLine, ::testing::ValuesIn(kAutoCases),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Failures: the message on standard error, the exit status, nothing on standard output, and the
// output file exactly as it was.

struct FailureCase {
    const char* name;
    std::vector<std::string> arguments; // run where good.txt, old.txt, sub/ and fifo are
    int exitCode;
    std::string message;
    const char* standardOutput = nullptr; // a path to send standard output to, else captured
};

void PrintTo(const FailureCase& failureCase, std::ostream* stream) { *stream << failureCase.name; }

class Failure : public JoinFixture, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(Failure, ReportsAndLeavesTheOutputAsItWas)
{
    const FailureCase& failureCase = GetParam();
    const std::string oldContent = "old content\r\n";
    Write("good.txt", "good\n");
    Write("old.txt", oldContent);
    fs::create_directory(folder / "sub");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);

    const std::optional<std::string> standardOutput = failureCase.standardOutput
        ? std::optional<std::string>(failureCase.standardOutput)
        : std::nullopt;
    const RunResult result = Run(failureCase.arguments, "C", standardOutput);
    EXPECT_EQ(result.exitCode, failureCase.exitCode);
    EXPECT_EQ(result.standardError, failureCase.message);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(Read("old.txt"), oldContent);
    EXPECT_EQ(Read("good.txt"), "good\n");
}

const std::string kTryHelp = "\nTry 'plenmor-join --help' for more information.\n";

const FailureCase kFailureCases[] = {
    // Files that cannot be loaded: the message with the full-stop rule.
    { "MissingFileAfterAGoodOne", { "-o", "old.txt", "good.txt", "missing.txt" }, 1,
        "plenmor-join: Cannot open file missing.txt.\n" },
    { "MissingFileToStandardOutput", { "good.txt", "missing.txt", "good.txt" }, 1,
        "plenmor-join: Cannot open file missing.txt.\n" },
    { "MissingFileByFullPath", { "-o", "old.txt", "/nonexistent/plenmor/x.txt" }, 1,
        "plenmor-join: Cannot open file /nonexistent/plenmor/x.txt.\n" },
    { "Folder", { "-o", "old.txt", "good.txt", "sub" }, 1,
        "plenmor-join: Cannot open file sub.\n" },
    { "FifoFailsAtOnce", { "-o", "old.txt", "good.txt", "fifo" }, 1,
        "plenmor-join: Cannot open file fifo.\n" },
    { "NameEndingInFullStopGetsNoOther", { "-o", "old.txt", "missing." }, 1,
        "plenmor-join: Cannot open file missing.\n" },
    { "NameEndingBelowFullStopGetsNone", { "-o", "old.txt", "./-" }, 1,
        "plenmor-join: Cannot open file ./-\n" },
    { "DoubleByteCharacterEndingInDotGetsAFullStop",
        { "-o", "old.txt", "--code-page", "GBK", "x\xB0." }, 1,
        "plenmor-join: Cannot open file x\xB0..\n" },
    { "SameNameInASingleByteCodePageGetsNone",
        { "-o", "old.txt", "--code-page", "ISO-8859-1", "x\xB0." }, 1,
        "plenmor-join: Cannot open file x\xB0.\n" },

    // Output that cannot be written.
    { "OutputInMissingFolder", { "-o", "nofolder/out.txt", "good.txt" }, 1,
        "plenmor-join: Cannot create file nofolder/out.txt.\n" },
    { "OutputFileIsFull", { "-o", "/dev/full", "good.txt" }, 1,
        "plenmor-join: Stream write error.\n" },
    { "StandardOutputIsFull", { "good.txt" }, 1, "plenmor-join: Stream write error.\n",
        "/dev/full" },

    // The command line.
    { "NoFiles", { "-o", "old.txt" }, 2, "plenmor-join: no file to join" + kTryHelp },
    { "NothingAtAll", {}, 2, "plenmor-join: no file to join" + kTryHelp },
    { "UnknownOption", { "-o", "old.txt", "--frobnicate", "good.txt" }, 2,
        "plenmor-join: unknown option '--frobnicate'" + kTryHelp },
    { "UnknownCodePage", { "-o", "old.txt", "--code-page", "Klingon", "good.txt" }, 2,
        "plenmor-join: unknown code page 'Klingon'" + kTryHelp },
    { "EmptyCodePage", { "-o", "old.txt", "--code-page=", "good.txt" }, 2,
        "plenmor-join: unknown code page ''" + kTryHelp },
    { "CodePageWithoutName", { "good.txt", "--code-page" }, 2,
        "plenmor-join: option '--code-page' needs a value" + kTryHelp },
    { "OutputWithoutName", { "good.txt", "-o" }, 2,
        "plenmor-join: option '-o' needs a value" + kTryHelp },
    { "OutputTwice", { "-o", "old.txt", "-o", "other.txt", "good.txt" }, 2,
        "plenmor-join: option '-o' given more than once" + kTryHelp },
    { "CodePageAndAuto",
        { "-o", "old.txt", "--code-page", "GBK", "--code-page", "auto", "good.txt" }, 2,
        "plenmor-join: option '--code-page' given more than once" + kTryHelp },
    { "DetectWithOutput", { "--detect", "-o", "old.txt", "good.txt" }, 2,
        "plenmor-join: option '-o' cannot be used with '--detect'" + kTryHelp },
    // "given more than once" holds for auto first, too: the named code page is never overridden.
    { "AutoAndCodePage",
        { "-o", "old.txt", "--code-page", "auto", "--code-page", "GBK", "good.txt" }, 2,
        "plenmor-join: option '--code-page' given more than once" + kTryHelp },
    { "DetectWithCodePage", { "--detect", "--code-page", "GBK", "good.txt" }, 2,
        "plenmor-join: option '--code-page' cannot be used with '--detect'" + kTryHelp },
    { "DetectWithAuto", { "--detect", "--code-page", "auto", "good.txt" }, 2,
        "plenmor-join: option '--code-page' cannot be used with '--detect'" + kTryHelp },
    { "DetectWithoutFiles", { "--detect" }, 2, "plenmor-join: no file to tell" + kTryHelp },
    { "StandardInputTwice", { "-o", "old.txt", "-", "good.txt", "--", "-" }, 2,
        "plenmor-join: standard input ('-') named more than once" + kTryHelp },
    { "AutoWithAMissingFile", { "-o", "old.txt", "--code-page", "auto", "good.txt", "missing.txt" },
        1, "plenmor-join: Cannot open file missing.txt.\n" },
};

INSTANTIATE_TEST_SUITE_P(Join, Failure, ::testing::ValuesIn(kFailureCases),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Files in different code pages: warned about and joined as they are, or converted with
// --convert; UTF-16 and UTF-32 files refused unless converted.

// Simplified Chinese prose in GBK.
const std::string kSimplifiedGbk
    = "\xCE\xD2\xC3\xC7\xBD\xF1\xCC\xEC\xC8\xA5\xB9\xAB\xD4\xB0\xC9\xA2\xB2\xBD\xA3\xAC\xBF\xB4"
      "\xBC\xFB\xD0\xED\xB6\xE0\xC8\xCB\xD4\xDA\xBA\xFE\xB1\xDF\xB5\xF6\xD3\xE3\xA1\xA3\xCC\xEC"
      "\xC6\xF8\xBA\xDC\xBA\xC3\xA3\xAC\xB7\xE7\xD2\xB2\xB2\xBB\xB4\xF3\xA3\xAC\xBA\xA2\xD7\xD3"
      "\xC3\xC7\xD4\xDA\xB2\xDD\xB5\xD8\xC9\xCF\xC5\xDC\xC0\xB4\xC5\xDC\xC8\xA5\xA3\xAC\xC0\xCF"
      "\xC8\xCB\xD7\xF8\xD4\xDA\xB3\xA4\xD2\xCE\xC9\xCF\xC1\xC4\xCC\xEC\xA1\xA3(1)\n\xBB\xD8\xBC"
      "\xD2\xB5\xC4\xC2\xB7\xC9\xCF\xA3\xAC\xCE\xD2\xC3\xC7\xC2\xF2\xC1\xCB\xD2\xBB\xD0\xA9\xCB"
      "\xAE\xB9\xFB\xBA\xCD\xC3\xE6\xB0\xFC\xA3\xAC\xCD\xED\xB7\xB9\xD2\xD4\xBA\xF3\xB4\xF3\xBC"
      "\xD2\xD2\xBB\xC6\xF0\xBF\xB4\xCA\xE9\xA1\xA3(2)\n";

// The same in UTF-8.
const std::string kSimplifiedUtf8
    = "\xE6\x88\x91\xE4\xBB\xAC\xE4\xBB\x8A\xE5\xA4\xA9\xE5\x8E\xBB\xE5\x85\xAC\xE5\x9B\xAD\xE6"
      "\x95\xA3\xE6\xAD\xA5\xEF\xBC\x8C\xE7\x9C\x8B\xE8\xA7\x81\xE8\xAE\xB8\xE5\xA4\x9A\xE4\xBA"
      "\xBA\xE5\x9C\xA8\xE6\xB9\x96\xE8\xBE\xB9\xE9\x92\x93\xE9\xB1\xBC\xE3\x80\x82\xE5\xA4\xA9"
      "\xE6\xB0\x94\xE5\xBE\x88\xE5\xA5\xBD\xEF\xBC\x8C\xE9\xA3\x8E\xE4\xB9\x9F\xE4\xB8\x8D\xE5"
      "\xA4\xA7\xEF\xBC\x8C\xE5\xAD\xA9\xE5\xAD\x90\xE4\xBB\xAC\xE5\x9C\xA8\xE8\x8D\x89\xE5\x9C"
      "\xB0\xE4\xB8\x8A\xE8\xB7\x91\xE6\x9D\xA5\xE8\xB7\x91\xE5\x8E\xBB\xEF\xBC\x8C\xE8\x80\x81"
      "\xE4\xBA\xBA\xE5\x9D\x90\xE5\x9C\xA8\xE9\x95\xBF\xE6\xA4\x85\xE4\xB8\x8A\xE8\x81\x8A\xE5"
      "\xA4\xA9\xE3\x80\x82(1)\n\xE5\x9B\x9E\xE5\xAE\xB6\xE7\x9A\x84\xE8\xB7\xAF\xE4\xB8\x8A\xEF"
      "\xBC\x8C\xE6\x88\x91\xE4\xBB\xAC\xE4\xB9\xB0\xE4\xBA\x86\xE4\xB8\x80\xE4\xBA\x9B\xE6\xB0"
      "\xB4\xE6\x9E\x9C\xE5\x92\x8C\xE9\x9D\xA2\xE5\x8C\x85\xEF\xBC\x8C\xE6\x99\x9A\xE9\xA5\xAD"
      "\xE4\xBB\xA5\xE5\x90\x8E\xE5\xA4\xA7\xE5\xAE\xB6\xE4\xB8\x80\xE8\xB5\xB7\xE7\x9C\x8B\xE4"
      "\xB9\xA6\xE3\x80\x82(2)\n";

// Traditional Chinese prose in BIG5.
const std::string kTraditionalBig5
    = "\xA7\xDA\xAD\xCC\xA4\xB5\xA4\xD1\xA5h\xA4\xBD\xB6\xE9\xB4\xB2\xA8"
      "B\xA1"
      "A\xAC\xDD\xA8"
      "\xA3\xB3\x5C\xA6h\xA4H\xA6"
      "b\xB4\xF2\xC3\xE4\xB3\xA8\xB3\xBD\xA1"
      "C\xA4\xD1\xAE\xF0\xAB"
      "\xDC\xA6n\xA1"
      "A\xAD\xB7\xA4]\xA4\xA3\xA4j\xA1"
      "A\xAB\xC4\xA4l\xAD\xCC\xA6"
      "b\xAF\xF3"
      "\xA6"
      "a\xA4W\xB6]\xA8\xD3\xB6]\xA5h\xA1"
      "A\xA6\xD1\xA4H\xA7\xA4\xA6"
      "b\xAA\xF8\xB4\xC8"
      "\xA4W\xB2\xE1\xA4\xD1\xA1"
      "C(1)\n\xA6^\xAE"
      "a\xAA\xBA\xB8\xF4\xA4W\xA1"
      "A\xA7\xDA\xAD"
      "\xCC\xB6R\xA4"
      "F\xA4@\xA8\xC7\xA4\xF4\xAAG\xA9M\xC4\xD1\xA5]\xA1"
      "A\xB1\xDF\xB6\xBA\xA5H"
      "\xAB\xE1\xA4j\xAE"
      "a\xA4@\xB0_\xAC\xDD\xAE\xD1\xA1"
      "C(2)\n";

// The same in GBK.
const std::string kTraditionalGbk
    = "\xCE\xD2\x82\x83\xBD\xF1\xCC\xEC\xC8\xA5\xB9\xAB\x88@\xC9\xA2\xB2\xBD\xA3\xAC\xBF\xB4\xD2"
      "\x8A\xD4S\xB6\xE0\xC8\xCB\xD4\xDA\xBA\xFE\xDF\x85\xE1\x9E\xF4~\xA1\xA3\xCC\xEC\x9A\xE2\xBA"
      "\xDC\xBA\xC3\xA3\xAC\xEFL\xD2\xB2\xB2\xBB\xB4\xF3\xA3\xAC\xBA\xA2\xD7\xD3\x82\x83\xD4\xDA"
      "\xB2\xDD\xB5\xD8\xC9\xCF\xC5\xDC\x81\xED\xC5\xDC\xC8\xA5\xA3\xAC\xC0\xCF\xC8\xCB\xD7\xF8"
      "\xD4\xDA\xE9L\xD2\xCE\xC9\xCF\xC1\xC4\xCC\xEC\xA1\xA3(1)\n\xBB\xD8\xBC\xD2\xB5\xC4\xC2\xB7"
      "\xC9\xCF\xA3\xAC\xCE\xD2\x82\x83\xD9I\xC1\xCB\xD2\xBB\xD0\xA9\xCB\xAE\xB9\xFB\xBA\xCD\xFCI"
      "\xB0\xFC\xA3\xAC\xCD\xED\xEF\x88\xD2\xD4\xE1\xE1\xB4\xF3\xBC\xD2\xD2\xBB\xC6\xF0\xBF\xB4"
      "\x95\xF8\xA1\xA3(2)\n";

// The simplified prose in UTF-16-LE.
const std::string kSimplifiedUtf16Le
    = "\x11"
      "b\xECN\xCAN)Y\xBBSlQ\xEDVceek\x0C\xFF\x0Bw\xC1\x89\xB8\x8B\x1AY\xBAN(WVn\xB9\x8F"
      "\x93\x94|\x9C\x02"
      "0)Y\x14l\x88_}Y\x0C\xFF\xCE\x98_N\rN'Y\x0C\xFFi[P[\xECN(WI\x83"
      "0W\nN"
      "\xD1\x8D"
      "eg\xD1\x8D\xBBS\x0C\xFF\x01\x80\xBANPW(W\x95\x05i\nNJ\x80)Y\x02"
      "0(\x00"
      "1"
      "\x00)\x00\n\x00\xDEV\xB6[\x84v\xEF\x8D\nN\x0C\xFF\x11"
      "b\xECNpN\x86N\x00N\x9BN4l\x9Cg\x8C"
      "Tb\x97\x05S\x0C\xFFZfm\x99\xE5N\x0ET'Y\xB6[\x00Nw\x8D\x0BwfN\x02"
      "0(\x00"
      "2\x00)\x00\n"
      "\x00"s;

// The simplified prose in UTF-16-BE.
const std::string kSimplifiedUtf16Be
    = "b\x11N\xECN\xCAY)S\xBBQlV\xED"
      "ecke\xFF\x0Cw\x0B\x89\xC1\x8B\xB8Y\x1AN\xBAW(nV\x8F\xB9"
      "\x94\x93\x9C|0\x02Y)l\x14_\x88Y}\xFF\x0C\x98\xCEN_N\rY'\xFF\x0C[i[PN\xECW(\x83IW0N\n\x8D"
      "\xD1ge\x8D\xD1S\xBB\xFF\x0C\x80\x01N\xBAWPW(\x95i\x05N\n\x80JY)0\x02\x00(\x00"
      "1\x00)"
      "\x00\nV\xDE[\xB6v\x84\x8D\xEFN\n\xFF\x0C"
      "b\x11N\xECNpN\x86N\x00N\x9Bl4g\x9CT\x8C\x97"
      "b"
      "S\x05\xFF\x0C"
      "fZ\x99mN\xE5T\x0EY'[\xB6N\x00\x8Dww\x0BNf0\x02\x00(\x00"
      "2\x00)\x00\n"s;

// Every LF of a text without CR as CR LF, as the join writes it.
std::string WithCrLf(std::string_view text)
{
    std::string result;
    for (const char byte : text) {
        if (byte == '\n')
            result += '\r';
        result += byte;
    }
    return result;
}

const std::string kUtf16LeMark = "\xFF\xFE";
const std::string kUtf16BeMark = "\xFE\xFF";

struct MixedCase {
    const char* name;
    const char* codePage;
    std::vector<std::pair<std::string, std::string>> files; // name, bytes
    std::string joined; // without --convert; the exit status is 1 when empty
    std::string warnings; // without --convert, or the message of the refusal
    std::string converted; // with --convert
    std::string conversionWarnings;
};

void PrintTo(const MixedCase& mixedCase, std::ostream* stream) { *stream << mixedCase.name; }

class MixedJoin : public JoinFixture, public ::testing::WithParamInterface<MixedCase> {
protected:
    RunResult JoinAll(bool convert)
    {
        const MixedCase& mixedCase = GetParam();
        std::vector<std::string> arguments { "--code-page", mixedCase.codePage };
        if (convert)
            arguments.push_back("--convert");
        for (const auto& [name, bytes] : mixedCase.files) {
            Write(name, bytes);
            arguments.push_back(name);
        }
        return Run(arguments);
    }
};

TEST_P(MixedJoin, JoinsAsItIsAndWarns)
{
    const MixedCase& mixedCase = GetParam();
    const RunResult result = JoinAll(false);
    EXPECT_EQ(result.exitCode, mixedCase.joined.empty() ? 1 : 0);
    EXPECT_EQ(result.standardError, mixedCase.warnings);
    EXPECT_TRUE(plenmor::testing::SameBytes(result.standardOutput, mixedCase.joined));
}

TEST_P(MixedJoin, ConvertsWithConvert)
{
    const MixedCase& mixedCase = GetParam();
    const RunResult result = JoinAll(true);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, mixedCase.conversionWarnings);
    EXPECT_TRUE(plenmor::testing::SameBytes(result.standardOutput, mixedCase.converted));
}

std::string Converted(
    std::string_view file, std::string_view from, std::string_view to, std::string_view counts = {})
{
    return "plenmor-join: warning: " + std::string(file) + " converted from " + std::string(from)
        + " to " + std::string(to) + std::string(counts) + "\n";
}

std::string Refused(std::string_view file, std::string_view form)
{
    return "plenmor-join: " + std::string(file) + " is " + std::string(form)
        + " text (told by its byte-order mark), which cannot be joined byte for byte; "
          "--convert converts it to the join's code page.\n";
}

const MixedCase kMixedCases[] = {
    { "GbkThenUtf8", "GBK", { { "gbk.txt", kSimplifiedGbk }, { "utf8.txt", kSimplifiedUtf8 } },
        WithCrLf(kSimplifiedGbk + kSimplifiedUtf8),
        OtherCodePageWarning("utf8.txt", "UTF-8", "GBK"), WithCrLf(kSimplifiedGbk + kSimplifiedGbk),
        Converted("utf8.txt", "UTF-8", "GBK") },
    { "Utf8ThenGbk", "UTF-8", { { "utf8.txt", kSimplifiedUtf8 }, { "gbk.txt", kSimplifiedGbk } },
        WithCrLf(kSimplifiedUtf8 + kSimplifiedGbk), OtherCodePageWarning("gbk.txt", "GBK", "UTF-8"),
        WithCrLf(kSimplifiedUtf8 + kSimplifiedUtf8), Converted("gbk.txt", "GBK", "UTF-8") },
    { "Big5ThenGbk", "GBK", { { "big5.txt", kTraditionalBig5 }, { "gbk.txt", kSimplifiedGbk } },
        WithCrLf(kTraditionalBig5 + kSimplifiedGbk),
        OtherCodePageWarning("big5.txt", "Big5", "GBK"), WithCrLf(kTraditionalGbk + kSimplifiedGbk),
        Converted("big5.txt", "Big5", "GBK") },
    // Plain ASCII text is read alike in every code page: it never warns, and is never converted.
    { "AsciiAndGbkInGbk", "GBK", { { "ascii.txt", "plain\n" }, { "gbk.txt", kSimplifiedGbk } },
        WithCrLf("plain\n" + kSimplifiedGbk), "", WithCrLf("plain\n" + kSimplifiedGbk), "" },
    { "AsciiAndGbkInUtf8", "UTF-8", { { "ascii.txt", "plain\n" }, { "gbk.txt", kSimplifiedGbk } },
        WithCrLf("plain\n" + kSimplifiedGbk), OtherCodePageWarning("gbk.txt", "GBK", "UTF-8"),
        WithCrLf("plain\n" + kSimplifiedUtf8), Converted("gbk.txt", "GBK", "UTF-8") },
    { "AsciiInBig5", "Big5", { { "ascii.txt", "plain\n" } }, "plain\r\n", "", "plain\r\n", "" },
    // A code page that reads the text alike is not another code page.
    { "GbkInGb18030", "GB18030", { { "gbk.txt", kSimplifiedGbk } }, WithCrLf(kSimplifiedGbk), "",
        WithCrLf(kSimplifiedGbk), "" },
    // UTF-16 and UTF-32 are told by their byte-order mark before the NUL rule could cut them.
    { "Utf16LeWithMark", "GBK",
        { { "gbk.txt", kSimplifiedGbk }, { "utf16.txt", kUtf16LeMark + kSimplifiedUtf16Le } }, "",
        Refused("utf16.txt", "UTF-16LE"), WithCrLf(kSimplifiedGbk + kSimplifiedGbk),
        Converted("utf16.txt", "UTF-16LE", "GBK") },
    { "Utf16BeWithMark", "UTF-8", { { "utf16.txt", kUtf16BeMark + kSimplifiedUtf16Be } }, "",
        Refused("utf16.txt", "UTF-16BE"), WithCrLf(kSimplifiedUtf8),
        Converted("utf16.txt", "UTF-16BE", "UTF-8") },
    { "Utf32LeWithMark", "UTF-8", { { "utf32.txt", "\xFF\xFE\0\0z\0\0\0\n\0\0\0"s } }, "",
        Refused("utf32.txt", "UTF-32LE"), "z\r\n", Converted("utf32.txt", "UTF-32LE", "UTF-8") },
    // Without a mark, UTF-16 is not told: its text ends at its first NUL byte like any file's.
    { "Utf16LeWithoutMark", "GBK", { { "utf16.txt", "a\0b\0\n\0"s }, { "b.txt", "b" } }, "a\r\nb",
        "", "a\r\nb", "" },
    { "Utf16BeWithoutMark", "GBK", { { "utf16.txt", "\0a\0b\0\n"s }, { "b.txt", "b" } }, "b", "",
        "b", "" },
    // What the join's code page cannot hold becomes "?", counted per file.
    { "CharactersGbkCannotHold", "GBK",
        { { "gbk.txt", kSimplifiedGbk },
            { "emoji.txt", kSimplifiedUtf8 + "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\n" } },
        WithCrLf(kSimplifiedGbk + kSimplifiedUtf8 + "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\n"),
        OtherCodePageWarning("emoji.txt", "UTF-8", "GBK"),
        WithCrLf(kSimplifiedGbk + kSimplifiedGbk + "??\n"),
        Converted(
            "emoji.txt", "UTF-8", "GBK", "; 2 characters that GBK cannot hold became \"?\"") },
    // Both counts, when a text has characters the join cannot hold and sequences that are no
    // character: an emoji and a lone surrogate.
    { "UnheldAndInvalidBothCounted", "GBK",
        { { "both.txt",
            kUtf16LeMark
                + "a\0\x3D\xD8\x00\xDE\x00\xD8"
                  "b\0\n\0"s } },
        "", Refused("both.txt", "UTF-16LE"), "a??b\r\n",
        Converted("both.txt", "UTF-16LE", "GBK",
            "; 1 character that GBK cannot hold became \"?\"; 1 byte sequence not valid in "
            "UTF-16LE became \"?\"") },
    // A NUL character ends a UTF-16 text: what follows is neither joined nor counted, and the
    // warning says so.
    { "Utf16CutAtNul", "windows-1252",
        { { "cut.txt", kUtf16LeMark + "a\0\0\0"s + kSimplifiedUtf16Le } }, "",
        Refused("cut.txt", "UTF-16LE"), "a",
        Converted("cut.txt", "UTF-16LE", "windows-1252",
            "; its text ends at a NUL character, and what follows it was left out") },
};

INSTANTIATE_TEST_SUITE_P(Join, MixedJoin, ::testing::ValuesIn(kMixedCases),
    [](const ::testing::TestParamInfo<MixedCase>& info) { return info.param.name; });

// The refusal comes from the checks, before anything is written: the output file keeps its bytes
// and no temporary file is left beside it.
TEST_F(JoinFixture, RefusedUtf16FileLeavesTheOutputUntouched)
{
    const std::string oldContent = "old \xD6\xD0 content\r\n";
    Write("old.txt", oldContent);
    Write("gbk.txt", kSimplifiedGbk);
    Write("utf16.txt", kUtf16LeMark + kSimplifiedUtf16Le);
    const RunResult result
        = Run({ "--code-page", "GBK", "-o", "old.txt", "gbk.txt", "utf16.txt", "old.txt" });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, Refused("utf16.txt", "UTF-16LE"));
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_TRUE(plenmor::testing::SameBytes(Read("old.txt"), oldContent));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "gbk.txt", "old.txt", "utf16.txt" }));
}

// A conversion ICU cannot make is found out by the checks too. (ISO-8859-12 was never finished:
// its name is one of a code page, which no converter has.)
TEST_F(JoinFixture, ConversionTheConverterLacksIsRefusedBeforeWriting)
{
    Write("old.txt", "old\r\n");
    Write("utf16.txt", kUtf16LeMark + "a\0"s);
    const RunResult result
        = Run({ "--code-page", "ISO-8859-12", "--convert", "-o", "old.txt", "utf16.txt" });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError,
        "plenmor-join: cannot convert utf16.txt from UTF-16LE to ISO-8859-12: cannot convert to "
        "ISO-8859-12.\n");
    EXPECT_EQ(Read("old.txt"), "old\r\n");
}

// ---------------------------------------------------------------------------------------------
// Standard input, named "-": judged and joined in its place as a file of its bytes would be.

struct StandardInputCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files; // name, bytes
    std::vector<std::string> arguments; // one of them "-"
    std::string input;
    std::string expected; // the exit status is 1 when empty
    std::string messages = {}; // on standard error
};

void PrintTo(const StandardInputCase& inputCase, std::ostream* stream)
{
    *stream << inputCase.name;
}

class StandardInput : public JoinFixture, public ::testing::WithParamInterface<StandardInputCase> {
protected:
    void SetUp() override
    {
        JoinFixture::SetUp();
        for (const auto& [name, bytes] : GetParam().files)
            Write(name, bytes);
    }
};

// Through standard output and -o, and the same bytes as with a file named in its place.
TEST_P(StandardInput, JoinsInItsPlaceAsAFileWould)
{
    const StandardInputCase& inputCase = GetParam();
    const int exitCode = inputCase.expected.empty() ? 1 : 0;
    const RunResult piped = Run(inputCase.arguments, "C", std::nullopt, inputCase.input);
    EXPECT_EQ(piped.exitCode, exitCode);
    EXPECT_EQ(piped.standardError, inputCase.messages);
    EXPECT_TRUE(plenmor::testing::SameBytes(piped.standardOutput, inputCase.expected));

    Write("old.txt", "old\r\n");
    std::vector<std::string> toFile { "-o", "old.txt" };
    toFile.insert(toFile.end(), inputCase.arguments.begin(), inputCase.arguments.end());
    const RunResult written = Run(toFile, "C", std::nullopt, inputCase.input);
    EXPECT_EQ(written.exitCode, exitCode);
    EXPECT_EQ(written.standardOutput, "");
    EXPECT_TRUE(plenmor::testing::SameBytes(
        Read("old.txt"), exitCode == 0 ? inputCase.expected : "old\r\n"));

    Write("input.txt", inputCase.input);
    std::vector<std::string> named = inputCase.arguments;
    std::replace(named.begin(), named.end(), std::string("-"), std::string("input.txt"));
    const RunResult fromFile = Run(named);
    EXPECT_EQ(fromFile.exitCode, exitCode);
    EXPECT_TRUE(plenmor::testing::SameBytes(fromFile.standardOutput, piped.standardOutput));
}

const StandardInputCase kStandardInputCases[] = {
    { "BetweenFiles", { { "x.txt", "x\n" }, { "y.txt", "y" } }, { "x.txt", "-", "y.txt" }, "a\nb",
        "x\r\na\r\nb\r\ny\r\n" },
    { "FirstAndAfterADoubleDash", { { "b.txt", "b\n" } }, { "--", "-", "b.txt" }, "a", "a\r\nb" },
    { "EmptyAddsNothing", { { "a.txt", "a" } }, { "a.txt", "-" }, "", "a" },
    // Far past the start the checks read and keep, in the pieces a pipe gives.
    { "LargeStreamsOn", { { "a.txt", "a\n" } }, { "a.txt", "-" }, Repeated("line\n", 60000),
        "a\r\n" + Repeated("line\r\n", 60000) },
    { "ForeignTextWarned", {}, { "--code-page", "UTF-8", "-" }, kSimplifiedGbk,
        WithCrLf(kSimplifiedGbk), OtherCodePageWarning("-", "GBK", "UTF-8") },
    { "ForeignTextConverted", {}, { "--code-page", "UTF-8", "--convert", "-" }, kSimplifiedGbk,
        WithCrLf(kSimplifiedUtf8), Converted("-", "GBK", "UTF-8") },
    { "Utf16Refused", { { "gbk.txt", kSimplifiedGbk } }, { "--code-page", "GBK", "gbk.txt", "-" },
        kUtf16LeMark + kSimplifiedUtf16Le, "", Refused("-", "UTF-16LE") },
    { "Utf16Converted", {}, { "--code-page", "GBK", "--convert", "-" },
        kUtf16LeMark + kSimplifiedUtf16Le, WithCrLf(kSimplifiedGbk),
        Converted("-", "UTF-16LE", "GBK") },
    // Told from its start, which the checks then judge again and the join joins.
    { "AutoTellsIt", { { "a.txt", "ascii\n" }, { "c.txt", "\xA0\n" } },
        { "--code-page", "auto", "a.txt", "-", "c.txt" }, kGbkLine + "\n",
        "ascii\r\n" + kGbkLine + "\r\n\xA0\n\r\n" },
    { "AutoWithForeignTextAfterIt", { { "utf8.txt", kSimplifiedUtf8 } },
        { "--code-page", "auto", "-", "utf8.txt" }, kSimplifiedGbk,
        WithCrLf(kSimplifiedGbk + kSimplifiedUtf8),
        OtherCodePageWarning("utf8.txt", "UTF-8", "GBK") },
};

INSTANTIATE_TEST_SUITE_P(Join, StandardInput, ::testing::ValuesIn(kStandardInputCases),
    [](const ::testing::TestParamInfo<StandardInputCase>& info) { return info.param.name; });

TEST_F(JoinFixture, DetectTellsStandardInputAsDash)
{
    Write("gbk.txt", kGbkLine);
    const RunResult gbk = Run({ "--detect", "gbk.txt", "-" }, "C", std::nullopt, kUtf8Line);
    EXPECT_EQ(gbk.exitCode, 0);
    EXPECT_EQ(gbk.standardOutput, "gbk.txt: GBK\n-: UTF-8\n");
    const RunResult wide
        = Run({ "--detect", "-" }, "C", std::nullopt, kUtf16LeMark + kSimplifiedUtf16Le);
    EXPECT_EQ(wide.standardOutput, "-: UTF-16LE\n");
}

// Standard input that cannot be read (a folder) fails as a file does: before anything is
// written, the output file as it was.
TEST_F(JoinFixture, StandardInputThatCannotBeReadFailsAsAFile)
{
    Write("old.txt", "old\r\n");
    Write("good.txt", "good\n");
    const std::string command = "cd '" + folder.string() + "' && " + PLENMOR_JOIN_PROGRAM
        + " -o old.txt good.txt - < . 2> error.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(Read("error.txt"), "plenmor-join: Cannot open file -\n");
    EXPECT_EQ(Read("old.txt"), "old\r\n");
}

TEST_F(JoinFixture, VersionIsTheWindowsVersion)
{
    const RunResult result = Run({ "--version" });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput, PLENMOR_VERSION_TEXT);
}

} // namespace
