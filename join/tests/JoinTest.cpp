// Runs the built plenmor-join on small files written into a temporary folder and checks its
// output bytes, messages, exit status, and that a failure leaves the output file as it was.
#include "document/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // else it is captured.
    RunResult Run(std::vector<std::string> arguments, const std::string& locale = "C",
        const std::optional<std::string>& standardOutputPath = std::nullopt) const
    {
        const std::string outputCapture = (root / "stdout").string();
        const std::string errorCapture = (root / "stderr").string();
        const std::string& outputTarget = standardOutputPath.value_or(outputCapture);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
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
        if (spawnError != 0) {
            ADD_FAILURE() << "cannot start " << PLENMOR_JOIN_PROGRAM << ": error " << spawnError;
            return result;
        }
        const int status = WaitFor(child);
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
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput, commandCase.expected);
}

const CommandCase kCommandCases[] = {
    { "DashIsAFileName", { { "-", "dash\n" } }, { "-" }, "C", "dash\r\n" },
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
                                                  "[--convert] [-o OUTPUT] FILE...\n"))
        << result.standardOutput;
}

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
    { "NameEndingBelowFullStopGetsNone", { "-o", "old.txt", "-" }, 1,
        "plenmor-join: Cannot open file -\n" },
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
};

INSTANTIATE_TEST_SUITE_P(Join, Failure, ::testing::ValuesIn(kFailureCases),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

} // namespace
