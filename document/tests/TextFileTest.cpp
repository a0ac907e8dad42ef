// Loading files into text areas, saving text areas to files, and the add command's rule.
#include "document/buffer/TextFile.h"
#include "ReferenceModel.h"
#include "TestSupport.h"
#include "document/base/TextError.h"
#include "document/buffer/ByteTextArea.h"
#include "document/buffer/TextOperations.h"
#include "document/files/FileWriting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plenmor {
namespace {

    using namespace std::string_literals;
    using testing::BackgroundWork;
    using testing::DropPrivileges;
    using testing::FailureOf;
    using testing::PermissionBits;
    using testing::ReadFile;
    using testing::RecordingArea;
    using testing::ReturnsWithin;
    using testing::RunInChild;
    using testing::SameBytes;
    using testing::ScratchFolder;
    using testing::WriteFile;

    // How long a load or save that must come back may take before it counts as hanging.
    constexpr std::chrono::seconds kPatience(10);

    // The code page is looked up on first use and then shared. The initialisation of a local
    // static is thread-safe, which matters here because some loads run on a BackgroundWork thread.
    const CodePage& Gbk()
    {
        static const CodePage gbk = CodePage::FromName("GBK");
        return gbk;
    }

    // ---- Loading ----

    struct LoadCase {
        const char* what;
        std::string held; // the area's text before
        std::string file; // the file's bytes
        std::string text; // the area's text after
        bool changed; // whether the area was written at all
    };

    // GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
    // failure would list the raw bytes of the struct; the other PrintTo functions below serve
    // their case types the same way.
    void PrintTo(const LoadCase& item, std::ostream* out) { *out << item.what; }

    class Load : public ::testing::TestWithParam<LoadCase> { };

    TEST_P(Load, HoldsTheNormalisedTextBeforeTheFirstNul)
    {
        const ScratchFolder folder;
        const std::string name = folder.PathOf("in.txt");
        WriteFile(name, GetParam().file);
        // Text given to the constructor does not count as a change, so the counter below shows
        // what the load alone did.
        RecordingArea area(GetParam().held);
        LoadTextFile(area, name, Gbk());
        EXPECT_TRUE(SameBytes(ReadText(area), GetParam().text));
        EXPECT_EQ(area.changes, GetParam().changed ? 1 : 0);
        // The flag is set in ReplaceText and nowhere else, so a load that cleared the area and
        // appended to it would not pass, nor would one that replaced the text outside BeginUpdate
        // and EndUpdate.
        EXPECT_EQ(area.replacedWhileSuspended, GetParam().changed);
        // Back at zero means that every BeginUpdate was matched by an EndUpdate, also where the
        // text was left alone.
        EXPECT_EQ(area.suspended, 0);
    }

    // The s suffix keeps the bytes after a NUL in the literal, and the literals are split after a
    // hex escape because a following "a" would be read as another hex digit. In GBK 0xB0 is a lead
    // byte and takes the next byte with it: in "\xB0\na\n" the first LF belongs to the character
    // and stays bare, while the last becomes CR LF. FF FE 61 00 62 00 is cut at its first zero
    // byte, which leaves FF FE 61.
    INSTANTIATE_TEST_SUITE_P(Files, Load,
        ::testing::Values(LoadCase { "empty file, empty area", "", "", "", false },
            LoadCase { "empty file empties the area", "x\r\n", "", "", true },
            LoadCase { "no final break", "", "a\r\nb", "a\r\nb", true },
            LoadCase { "two LF", "", "\n\n", "\r\n\r\n", true },
            LoadCase { "replaces the whole text", "old text\r\n", "a\nb\r", "a\r\nb\r\n", true },
            LoadCase { "equal text left untouched", "a\r\nb", "a\r\nb", "a\r\nb", false },
            LoadCase { "equal once normalised", "a\r\nb\r\n", "a\nb\r", "a\r\nb\r\n", false },
            LoadCase { "NUL ends the text", "", "a\nb\0c\nd"s, "a\r\nb", true },
            LoadCase { "NUL first", "x", "\0abc"s, "", true },
            LoadCase { "UTF-16 text up to its first zero byte", "",
                "\xFF\xFE"
                "a\0b\0"s,
                "\xFF\xFE"
                "a",
                true },
            LoadCase { "lead byte before NUL", "", "a\xB0\0\n"s, "a\xB0", true },
            LoadCase { "lead byte before LF", "", "\xB0\na\n", "\xB0\na\r\n", true },
            LoadCase { "byte-order mark kept", "",
                "\xEF\xBB\xBF"
                "a\r\n",
                "\xEF\xBB\xBF"
                "a\r\n",
                true },
            LoadCase { "long line", "", std::string(300000, 'x') + "\n",
                std::string(300000, 'x') + "\r\n", true }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    TEST(LoadTextFile, LoadsAReadOnlyFile)
    {
        const ScratchFolder folder;
        const std::string name = folder.PathOf("read-only.txt");
        WriteFile(name, "a\n");
        ::chmod(name.c_str(), 0444);
        ByteTextArea area;
        LoadTextFile(area, name, Gbk());
        EXPECT_EQ(ReadText(area), "a\r\n");
        // Root reads a file whatever its mode bits say, so the load is repeated as a user for whom
        // the bits count. The child's area is lost with the child; its text comes back as the
        // returned string.
        const std::string asNobody = RunInChild([&] {
            DropPrivileges();
            ByteTextArea other;
            LoadTextFile(other, name, Gbk());
            return std::string(ReadText(other));
        });
        EXPECT_EQ(asNobody, "a\r\n");
    }

    struct LoadFailureCase {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing. It runs inside the
        // test, once the scratch folder exists, so it can make the file, FIFO or socket there.
        std::string (*prepare)(const ScratchFolder&); // makes the thing to load; gives its name
    };

    void PrintTo(const LoadFailureCase& item, std::ostream* out) { *out << item.what; }

    class LoadFailure : public ::testing::TestWithParam<LoadFailureCase> { };

    TEST_P(LoadFailure, SaysCannotOpenAndLeavesTheAreaAsItWas)
    {
        const ScratchFolder folder;
        const std::string name = GetParam().prepare(folder);
        // The thread and the test share this area, so the checks after the load look at the very
        // object the load was given.
        const auto area = std::make_shared<RecordingArea>("held\r\n");
        // A FIFO without a writer would block an ordinary open for ever; the load must come back.
        const std::optional<std::string> failure = ReturnsWithin(kPatience,
            [area, name] { return FailureOf([&] { LoadTextFile(*area, name, Gbk()); }); });
        // This has to stop the test before the area is looked at: a load that has not come back
        // could still be changing it on the other thread.
        ASSERT_TRUE(failure) << "the load hangs";
        // what() is a C string: a name with a NUL shows up to that NUL.
        EXPECT_EQ(*failure, ("Cannot open file " + name).c_str());
        EXPECT_EQ(ReadText(*area), "held\r\n");
        EXPECT_EQ(area->changes, 0);
        EXPECT_EQ(area->suspended, 0);
    }

    // The names cover a path that leads nowhere and things that exist but are not regular files.
    // All expect the same message, so a caller cannot tell from it which it was. The empty name
    // gives "Cannot open file " with nothing after it. /dev/zero opens and reads without error but
    // has no end, so a load that read it to the end would run into the deadline or the capacity.
    INSTANTIATE_TEST_SUITE_P(Names, LoadFailure,
        ::testing::Values(
            LoadFailureCase { "nonexistent",
                [](const ScratchFolder& folder) { return folder.PathOf("missing.txt"); } },
            LoadFailureCase { "missing folder",
                [](const ScratchFolder& folder) { return folder.PathOf("missing/a.txt"); } },
            LoadFailureCase { "empty name", [](const ScratchFolder&) { return std::string(); } },
            LoadFailureCase { "name with a NUL",
                [](const ScratchFolder& folder) {
                    const std::string name = folder.PathOf("a.txt");
                    WriteFile(name, "a");
                    // The part before the NUL names a file that exists. Handing the name to open
                    // as a C string would load that file and succeed, so the case passes only if
                    // the NUL is noticed.
                    return name + "\0b"s;
                } },
            LoadFailureCase {
                "directory", [](const ScratchFolder& folder) { return folder.Path(); } },
            LoadFailureCase { "FIFO without a writer",
                [](const ScratchFolder& folder) {
                    const std::string name = folder.PathOf("fifo");
                    ::mkfifo(name.c_str(), 0666);
                    return name;
                } },
            LoadFailureCase { "socket",
                [](const ScratchFolder& folder) {
                    const std::string name = folder.PathOf("socket");
                    // bind makes the socket's name in the folder, and closing the descriptor does
                    // not remove it. What is left is a name of socket type with nobody listening.
                    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
                    sockaddr_un address {};
                    address.sun_family = AF_UNIX;
                    // The structure starts zeroed and the copy stops one byte before the end of
                    // the array, so the path stays terminated.
                    std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
                    ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
                    ::close(socket);
                    return name;
                } },
            LoadFailureCase {
                "device", [](const ScratchFolder&) { return std::string("/dev/zero"); } }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    TEST(LoadTextFile, SaysCannotOpenWithoutReadPermission)
    {
        const ScratchFolder folder;
        const std::string name = folder.PathOf("private.txt");
        WriteFile(name, "secret");
        ::chmod(name.c_str(), 0600);
        const std::string failure = RunInChild([&] {
            DropPrivileges();
            ByteTextArea area;
            area.ReplaceText("held");
            const std::string message = FailureOf([&] { LoadTextFile(area, name, Gbk()); });
            // The child can give back a single string, so the message and the area's text travel
            // in one, with a bar between them. The area has to be read inside the child, as the
            // parent has no view of it.
            return message + "|" + std::string(ReadText(area));
        });
        EXPECT_EQ(failure, "Cannot open file " + name + "|held");
    }

    struct CapacityCase {
        const char* what;
        std::string file;
        std::size_t capacity;
        // One field serves both outcomes. The test compares it with the area's text when the load
        // reports no failure, and with the failure's message otherwise.
        const char* result; // the text, or the failure's message
    };

    void PrintTo(const CapacityCase& item, std::ostream* out) { *out << item.what; }

    class LoadCapacity : public ::testing::TestWithParam<CapacityCase> { };

    TEST_P(LoadCapacity, FailsBeforeChangingAnything)
    {
        const ScratchFolder folder;
        const std::string name = folder.PathOf("in.txt");
        WriteFile(name, GetParam().file);
        // The held text is four bytes and goes in through the constructor, which does not check it
        // against the capacity.
        RecordingArea area("held", GetParam().capacity);
        const std::string failure = FailureOf([&] { LoadTextFile(area, name, Gbk()); });
        EXPECT_EQ(
            failure == "no failure" ? std::string(ReadText(area)) : failure, GetParam().result);
        // A refused load must be refused before the area is touched: neither emptied first nor
        // filled as far as the text would go.
        if (failure != "no failure") {
            EXPECT_EQ(ReadText(area), "held");
            EXPECT_EQ(area.changes, 0);
        }
        EXPECT_EQ(area.suspended, 0);
    }

    // The limit applies to the file's size and again to the normalised text. "ab\n\n" has 4 bytes
    // and passes the first check at capacity 5, but becomes 6 bytes with CR LF and is refused;
    // "abc\n" becomes exactly 5 and fits. A NUL shortens the text only in a file whose full size
    // fits: "ab\0xyz" has 6 bytes, so capacity 6 is needed although just "ab" is kept.
    INSTANTIATE_TEST_SUITE_P(Files, LoadCapacity,
        ::testing::Values(CapacityCase { "exactly full", "abcde", 5, "abcde" },
            CapacityCase { "one byte over", "abcdef", 5, "Text exceeds memo capacity" },
            CapacityCase { "over once normalised", "ab\n\n", 5, "Text exceeds memo capacity" },
            CapacityCase { "full once normalised", "abc\n", 5, "abc\r\n" },
            CapacityCase { "file that fits cut short by a NUL", "ab\0xyz"s, 6, "ab" },
            CapacityCase { "NUL as the last byte that fits", "abcde\0"s, 6, "abcde" },
            // A larger file is refused by its size, unread, whatever a NUL in it would cut off.
            CapacityCase {
                "NUL right after the capacity", "abcde\0"s, 5, "Text exceeds memo capacity" },
            CapacityCase { "larger file with an early NUL", "ab\0"s + std::string(100000, 'x'), 4,
                "Text exceeds memo capacity" }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    // A file larger than the capacity is refused by its size before any of it is read: a sparse
    // file shows that without using the disk, and its holes read as NUL bytes, which would have
    // cut the text short enough to fit.
    TEST(LoadTextFile, RefusesAFileLargerThanTheCapacityUnread)
    {
        const ScratchFolder folder;
        const std::string name = folder.PathOf("huge.txt");
        WriteFile(name, "abc");
        // The first size is one byte over the capacity of 16. The second is 3 GiB, more than a
        // signed 32-bit number can hold, so a size narrowed on its way to the comparison would
        // show.
        for (const off_t size : { off_t { 17 }, off_t { 3 } << 30 }) {
            ASSERT_EQ(::truncate(name.c_str(), size), 0);
            RecordingArea area("held", 16);
            EXPECT_EQ(
                FailureOf([&] { LoadTextFile(area, name, Gbk()); }), "Text exceeds memo capacity")
                << size;
            EXPECT_EQ(ReadText(area), "held");
            EXPECT_EQ(area.changes, 0);
            EXPECT_EQ(area.suspended, 0);
        }
    }

    // The current size of the process's address space.
    rlim_t AddressSpaceInUse()
    {
        // The first number in statm is the total size of the address space in pages, the same
        // quantity that RLIMIT_AS limits; multiplied by the page size it gives bytes.
        std::ifstream statm("/proc/self/statm");
        rlim_t pages = 0;
        statm >> pages;
        return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    }

    // At the default capacity a file a little larger than it is refused without room being made
    // for a capacity's worth of it: with far less memory to spare the failure is still the
    // capacity, not the memory.
    TEST(LoadTextFile, RefusesALargerFileWithoutMakingRoomForIt)
    {
        const ScratchFolder folder;
        const std::string name = folder.PathOf("huge.txt");
        WriteFile(name, "abc");
        // truncate makes the file 100 MiB larger than the default capacity without writing its
        // data, so the test needs hardly any disk space.
        ASSERT_EQ(
            ::truncate(name.c_str(), static_cast<off_t>(kDefaultTextCapacity + (100 << 20))), 0);
        const std::string failure = RunInChild([&] {
            constexpr rlim_t kRoom = rlim_t { 256 } << 20;
            // RLIMIT_AS counts what is mapped already, so the room is added to the child's current
            // use. With a bare 256 MiB as the limit, a process that already uses more could map
            // nothing further. The limit ends with the child and does not touch the other tests.
            const rlimit limit { AddressSpaceInUse() + kRoom, RLIM_INFINITY };
            ::setrlimit(RLIMIT_AS, &limit);
            ByteTextArea area;
            area.ReplaceText("held");
            const std::string message = FailureOf([&] { LoadTextFile(area, name, Gbk()); });
            return message + "|" + std::string(ReadText(area));
        });
        EXPECT_EQ(failure, "Text exceeds memo capacity|held");
    }

    // ---- Saving ----

    class Save : public ::testing::Test {
    protected:
        // The umask belongs to the whole process and is inherited from whoever starts the tests.
        // Fixing it makes the expected modes the same everywhere, and TearDown puts the old one
        // back for the tests that follow.
        void SetUp() override { previousMask = ::umask(022); }
        void TearDown() override { ::umask(previousMask); }

        ByteTextArea AreaWith(std::string_view text) const
        {
            ByteTextArea area;
            area.ReplaceText(std::string(text));
            return area;
        }

        ScratchFolder folder;
        mode_t previousMask = 0;
    };

    TEST_F(Save, WritesTheExactBytes)
    {
        const std::string name = folder.PathOf("out.txt");
        // Lone CR, lone LF and a lead byte before CR LF must come out as they are: saving does not
        // normalise. The texts go to the same name one after the other, so the empty one also
        // shows that a save of nothing empties a file that held something.
        for (const std::string& text : { "a\r\nb"s, ""s, "lone\rCR\nLF\xB0\r\n"s, "x\r\n"s }) {
            SaveTextFile(AreaWith(text), name);
            EXPECT_EQ(ReadFile(name), text);
        }
        EXPECT_EQ(folder.Names(), std::vector<std::string> { "out.txt" })
            << "no temporary file left";
    }

    TEST_F(Save, ReplacesALongerFileWhole)
    {
        const std::string name = folder.PathOf("out.txt");
        // The old file is far longer than the new text, so a save that wrote over its start
        // without cutting it would leave a tail of "o" behind.
        WriteFile(name, std::string(10000, 'o'));
        SaveTextFile(AreaWith("new"), name);
        EXPECT_EQ(ReadFile(name), "new");
    }

    TEST_F(Save, CreatesNewFilesWithTheUmaskApplied)
    {
        const std::string name = folder.PathOf("new.txt");
        SaveTextFile(AreaWith("a"), name);
        // A new file asks for 0666 and the mask takes bits away: 0666 without 022 is 0644, and
        // without 077 it is 0600 below. TearDown also undoes the second mask.
        EXPECT_EQ(PermissionBits(name), 0644u);
        ::umask(077);
        SaveTextFile(AreaWith("a"), folder.PathOf("private.txt"));
        EXPECT_EQ(PermissionBits(folder.PathOf("private.txt")), 0600u);
    }

    TEST_F(Save, KeepsThePermissionBitsOfTheFileItReplaces)
    {
        // The modes differ from the 0644 a new file would get, so a replacement that forgot to
        // copy them is seen. With 0200 the owner may write but not read, which is why the mode is
        // set to 0600 before the file is read back.
        for (const unsigned mode : { 0600u, 0640u, 0604u, 0755u, 0200u }) {
            const std::string name = folder.PathOf("kept.txt");
            WriteFile(name, "old");
            ::chmod(name.c_str(), mode);
            SaveTextFile(AreaWith("new"), name);
            EXPECT_EQ(PermissionBits(name), mode);
            ::chmod(name.c_str(), 0600);
            EXPECT_EQ(ReadFile(name), "new");
        }
    }

    TEST_F(Save, WritesThroughASymbolicLinkToTheFileItNames)
    {
        ASSERT_EQ(::mkdir(folder.PathOf("real").c_str(), 0755), 0);
        WriteFile(folder.PathOf("real/target.txt"), "old");
        // A relative link target is resolved from the folder the link is in, not from the
        // process's current folder. The second link names a file that does not exist yet, which
        // the save has to create in "real".
        ASSERT_EQ(::symlink("real/target.txt", folder.PathOf("link.txt").c_str()), 0);
        ASSERT_EQ(::symlink("real/new.txt", folder.PathOf("dangling.txt").c_str()), 0);

        SaveTextFile(AreaWith("through the link"), folder.PathOf("link.txt"));
        SaveTextFile(AreaWith("made by the link"), folder.PathOf("dangling.txt"));

        struct stat status { };
        // lstat looks at the link itself; stat would follow it and report a regular file in either
        // case.
        ASSERT_EQ(::lstat(folder.PathOf("link.txt").c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link stays a link";
        EXPECT_EQ(ReadFile(folder.PathOf("real/target.txt")), "through the link");
        EXPECT_EQ(ReadFile(folder.PathOf("real/new.txt")), "made by the link");
        // The listing shows that the links were not replaced by files and that no temporary file
        // stayed beside them.
        EXPECT_EQ(
            folder.Names(), (std::vector<std::string> { "dangling.txt", "link.txt", "real" }));
    }

    TEST_F(Save, WritesToAFifoThatHasAReader)
    {
        const std::string name = folder.PathOf("fifo");
        ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0);
        // Opening a FIFO for reading blocks until a writer opens it too, so the reader needs a
        // thread of its own. It gets its end of file, and with it a result, when the save closes
        // the FIFO.
        const BackgroundWork reading([name] { return ReadFile(name); });
        // The reader may not have opened its end yet; the save fails until it has.
        std::string failure;
        // At most 500 attempts with 10 ms between them give the reader about five seconds to open
        // its end. The loop leaves at the first success, so the text is written once.
        for (int attempt = 0; attempt < 500; ++attempt) {
            failure = FailureOf([&] { SaveTextFile(AreaWith("to the pipe\r\n"), name); });
            if (failure == "no failure")
                break;
            ::usleep(10000);
        }
        EXPECT_EQ(failure, "no failure");
        EXPECT_EQ(reading.ResultWithin(kPatience), "to the pipe\r\n");
    }

    struct SaveFailureCase {
        const char* what;
        // Makes the target; gives its name. `old` is what a target file held before, if any.
        std::string (*prepare)(const ScratchFolder& folder);
        const char* message; // %s stands for the name
        const char* old;
    };

    void PrintTo(const SaveFailureCase& item, std::ostream* out) { *out << item.what; }

    class SaveFailure : public ::testing::TestWithParam<SaveFailureCase> { };

    TEST_P(SaveFailure, FailsLeavingTheOldFileAsItWas)
    {
        const ScratchFolder folder;
        const std::string name = GetParam().prepare(folder);
        // Taken after the target is prepared, so the comparison at the end shows names made or
        // left by the save and nothing else.
        const std::vector<std::string> namesBefore = folder.Names();
        const auto area = std::make_shared<ByteTextArea>();
        area->ReplaceText("new text\r\n");
        const std::optional<std::string> failure = ReturnsWithin(
            kPatience, [area, name] { return FailureOf([&] { SaveTextFile(*area, name); }); });
        ASSERT_TRUE(failure) << "the save hangs";
        std::string expected = GetParam().message;
        // "Stream write error" carries no name, so the placeholder is looked for and not assumed.
        if (const std::size_t place = expected.find("%s"); place != std::string::npos)
            expected.replace(place, 2, name);
        // The message went through what(), a C string. Cutting the expected text at its first NUL
        // in the same way lets the case of a name with a NUL compare equal.
        EXPECT_EQ(*failure, expected.c_str());
        // A null `old` means there is nothing to read back. That is needed for the FIFO, where a
        // read without a writer would block the test, and for /dev/full, which gives zero bytes
        // without end.
        if (GetParam().old != nullptr) {
            EXPECT_EQ(ReadFile(name), GetParam().old);
        }
        EXPECT_EQ(folder.Names(), namesBefore) << "no file made, none left behind";
        EXPECT_EQ(ReadText(*area), "new text\r\n");
    }

    // Root may open files for writing whatever their mode, so for a run as root the read-only
    // cases hold only if the save looks at the write bits itself. For the link case `old` is read
    // through the link and so checks the target. A FIFO without a reader blocks an ordinary open
    // for writing, hence the deadline in the test. /dev/full can be opened and refuses the write
    // with ENOSPC; this is the one case that fails after opening, and its message is the write
    // error.
    INSTANTIATE_TEST_SUITE_P(Targets, SaveFailure,
        ::testing::Values(SaveFailureCase { "read-only file",
                              [](const ScratchFolder& folder) {
                                  const std::string name = folder.PathOf("read-only.txt");
                                  WriteFile(name, "old\n");
                                  ::chmod(name.c_str(), 0444);
                                  return name;
                              },
                              "Cannot create file %s", "old\n" },
            SaveFailureCase { "file without any write bit",
                [](const ScratchFolder& folder) {
                    const std::string name = folder.PathOf("no-write.txt");
                    WriteFile(name, "old\n");
                    ::chmod(name.c_str(), 0500);
                    return name;
                },
                "Cannot create file %s", "old\n" },
            SaveFailureCase { "missing folder",
                [](const ScratchFolder& folder) { return folder.PathOf("missing/out.txt"); },
                "Cannot create file %s", nullptr },
            SaveFailureCase { "a file as folder",
                [](const ScratchFolder& folder) {
                    WriteFile(folder.PathOf("plain"), "old");
                    // "plain" is a file, so no path can lead through it. The listing afterwards
                    // shows that it was not turned into a folder.
                    return folder.PathOf("plain/out.txt");
                },
                "Cannot create file %s", nullptr },
            SaveFailureCase { "directory",
                [](const ScratchFolder& folder) {
                    ::mkdir(folder.PathOf("dir").c_str(), 0755);
                    return folder.PathOf("dir");
                },
                "Cannot create file %s", nullptr },
            SaveFailureCase { "name ending in a slash",
                [](const ScratchFolder& folder) { return folder.PathOf("new/"); },
                "Cannot create file %s", nullptr },
            SaveFailureCase { "empty name", [](const ScratchFolder&) { return std::string(); },
                "Cannot create file %s", nullptr },
            SaveFailureCase { "name with a NUL",
                [](const ScratchFolder& folder) { return folder.PathOf("a.txt") + "\0b"s; },
                "Cannot create file %s", nullptr },
            SaveFailureCase { "link to a read-only file",
                [](const ScratchFolder& folder) {
                    WriteFile(folder.PathOf("target.txt"), "old\n");
                    ::chmod(folder.PathOf("target.txt").c_str(), 0444);
                    ::symlink("target.txt", folder.PathOf("link.txt").c_str());
                    return folder.PathOf("link.txt");
                },
                "Cannot create file %s", "old\n" },
            SaveFailureCase { "FIFO without a reader",
                [](const ScratchFolder& folder) {
                    const std::string name = folder.PathOf("fifo");
                    ::mkfifo(name.c_str(), 0666);
                    return name;
                },
                "Cannot create file %s", nullptr },
            SaveFailureCase { "full device",
                [](const ScratchFolder&) { return std::string("/dev/full"); }, "Stream write error",
                nullptr }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    TEST_F(Save, FailsForAnUnprivilegedUserWithoutWriteAccess)
    {
        const std::string file = folder.PathOf("theirs.txt");
        WriteFile(file, "old\n");
        ::chmod(file.c_str(), 0644);
        // The folder belongs to the user running the tests and gives others no write permission,
        // so another user can neither create a name in it nor rename over one.
        ASSERT_EQ(::mkdir(folder.PathOf("closed").c_str(), 0755), 0);
        // A file anyone may write, in a folder the user may not write: it cannot be replaced.
        const std::string open = folder.PathOf("closed/open.txt");
        WriteFile(open, "old\n");
        ::chmod(open.c_str(), 0666);

        const std::string failures = RunInChild([&] {
            DropPrivileges();
            const ByteTextArea area = AreaWith("new\r\n");
            // Three saves are tried: over a file the user may not write, over one that is writable
            // but sits in the closed folder, and to a new name in that folder. The messages come
            // back in this order as one string.
            return FailureOf([&] { SaveTextFile(area, file); }) + "|"
                + FailureOf([&] { SaveTextFile(area, open); }) + "|"
                + FailureOf([&] { SaveTextFile(area, folder.PathOf("closed/new.txt")); });
        });
        EXPECT_EQ(failures,
            "Cannot create file " + file + "|Cannot create file " + open + "|Cannot create file "
                + folder.PathOf("closed/new.txt"));
        // The parent reads the files back with its own rights, after the child has ended.
        EXPECT_EQ(ReadFile(file), "old\n");
        EXPECT_EQ(ReadFile(open), "old\n");
        EXPECT_EQ(folder.Names(), (std::vector<std::string> { "closed", "theirs.txt" }));
    }

    // An area that holds its text in two pieces, as the document area does on either side of its
    // last edit, and that fails the test when asked for it whole.
    class TwoPieceArea final : public TextArea {
    public:
        TwoPieceArea(std::string first, std::string second)
            : first(std::move(first))
            , second(std::move(second))
        {
        }

        std::string_view Text() const override
        {
            ADD_FAILURE() << "the text was made whole";
            // The text is still put together and returned, so a caller gets a true answer and the
            // test goes on to its other checks after the recorded failure. The result needs a
            // member to live in, since a view is handed out; it is mutable because Text is const.
            whole = first + second;
            return whole;
        }
        // The views point into the two members and stay valid as long as the area lives and is not
        // assigned to.
        std::array<std::string_view, 2> TextPieces() const override { return { first, second }; }
        std::size_t Capacity() const override { return kDefaultTextCapacity; }
        void ReplaceText(std::string) override { ADD_FAILURE() << "the area was changed"; }
        void AppendText(std::string_view) override { ADD_FAILURE() << "the area was changed"; }
        void Clear() override { ADD_FAILURE() << "the area was changed"; }

    private:
        std::string first;
        std::string second;
        mutable std::string whole;
    };

    TEST_F(Save, WritesTheTextPieceByPieceWithoutMakingItWhole)
    {
        const std::string name = folder.PathOf("out.txt");
        // The first pair splits a CR LF between the pieces and ends in a lone lead byte, so a
        // writer that treated each piece as a text of its own might add or change bytes. Either
        // piece may be empty, and both. The last pair comes to 11,534,337 bytes, one more than 11
        // MiB, so it does not end on a round boundary.
        const std::pair<std::string, std::string> cases[]
            = { { "a\r", "\nb\xB0" }, { "", "second only" }, { "first only\r\n", "" }, { "", "" },
                  // Past the amount after which the written bytes are handed to the disk.
                  { std::string(6 << 20, 'f'), std::string((5 << 20) + 1, 's') } };
        for (const auto& [first, second] : cases) {
            SaveTextFile(TwoPieceArea(first, second), name);
            EXPECT_TRUE(SameBytes(ReadFile(name), first + second)) << first.size();
        }
        EXPECT_EQ(folder.Names(), std::vector<std::string> { "out.txt" });
    }

    // A write that falls short on a regular file, as on a full disk: a file-size limit makes the
    // write fail with EFBIG part of the way.
    TEST_F(Save, KeepsTheOldFileWhenAWriteFallsShort)
    {
        const std::string name = folder.PathOf("old.txt");
        WriteFile(name, "old text\r\n");
        const std::string failure = RunInChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            // Going past the file-size limit normally kills the process with SIGXFSZ; with the
            // signal ignored the write reports the error instead. Of the 100000 bytes the first
            // 4096 fit, so the failure comes when part of the text is already written. The limit
            // applies to regular files, so the child's answer still gets through its pipe.
            const rlimit limit { 4096, 4096 };
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const ByteTextArea area = AreaWith(std::string(100000, 'n'));
            return FailureOf([&] { SaveTextFile(area, name); });
        });
        EXPECT_EQ(failure, "Stream write error");
        EXPECT_EQ(ReadFile(name), "old text\r\n");
        EXPECT_EQ(folder.Names(), std::vector<std::string> { "old.txt" });
    }

    // ---- Replacing a file, step by step ----

    using detail::FileReplacement;
    using detail::ReplacementCalls;

    // Whether new files in the folder can start without a name; where they cannot, the
    // replacement names its file from the start.
    bool MakesUnnamedFiles(const std::string& folder)
    {
        // O_TMPFILE takes the folder as its path and needs write access in the flags. The probe
        // file has no name and is gone as soon as its descriptor is closed, so the folder looks
        // the same afterwards.
        const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (descriptor < 0)
            return false;
        ::close(descriptor);
        return true;
    }

    int FailingFlush(int)
    {
        // Like the real fsync, the function reports through -1 and errno, so the caller meets what
        // a failing disk would give it.
        errno = EIO;
        return -1;
    }

    // The descriptor is really closed before the failure is reported, as otherwise the test
    // process would keep one open for each failed replacement.
    int FailingClose(int descriptor)
    {
        ::close(descriptor);
        errno = EIO;
        return -1;
    }

    // SIGKILL cannot be caught, so no destructor and no cleanup runs, as in a real crash. The
    // function fits both calls and can take the place of the flush or the close, which sets the
    // point at which the process dies.
    int KillingCall(int)
    {
        ::raise(SIGKILL);
        return 0;
    }

    // The replacement's file starts unnamed where the file system allows it, or named.
    class Replacement : public ::testing::TestWithParam<bool> {
    protected:
        void SetUp() override
        {
            // The mask is stored before the possible skip because GoogleTest runs TearDown for a
            // skipped test too, and TearDown must find the real old mask there.
            previousMask = ::umask(022);
            if (Unnamed() && !MakesUnnamedFiles(folder.Path()))
                GTEST_SKIP() << "the file system makes no unnamed files";
        }
        void TearDown() override { ::umask(previousMask); }

        bool Unnamed() const { return GetParam(); }

        // The defaults are the real calls, so a test names just the step it wants to fail. To
        // replace the close, fsync has to be passed explicitly.
        ReplacementCalls Calls(int (*flush)(int) = ::fsync, int (*close)(int) = ::close) const
        {
            ReplacementCalls calls;
            calls.flush = flush;
            calls.close = close;
            calls.unnamed = Unnamed();
            return calls;
        }

        // The names in the folder other than `target`, the temporary files.
        std::vector<std::string> Others(const std::string& target) const
        {
            std::vector<std::string> names = folder.Names();
            std::erase(names, target);
            return names;
        }

        ScratchFolder folder;
        mode_t previousMask = 0;
    };

    std::string WayName(const ::testing::TestParamInfo<bool>& info)
    {
        return info.param ? "Unnamed" : "Named";
    }

    TEST_P(Replacement, KeepsTheOwnerAndModeAndNamesTheFileOnlyWhenComplete)
    {
        const std::string name = folder.PathOf("old.txt");
        WriteFile(name, "old");
        ::chmod(name.c_str(), 0640);
        // Only root can give a file to another owner, so the ownership checks are made for root
        // alone; other users still check the mode and the contents.
        const bool root = ::geteuid() == 0;
        if (root)
            ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);

        FileReplacement replacement(name, Calls());
        replacement.Write("new ");
        // The new file must not be visible before it is complete where it can start unnamed. Where
        // it starts named, exactly one temporary name shows next to the target.
        EXPECT_EQ(Others("old.txt").size(), Unnamed() ? 0u : 1u) << "temporary names while writing";
        replacement.Write("bytes");
        replacement.Finish();

        EXPECT_EQ(ReadFile(name), "new bytes");
        struct stat status { };
        ASSERT_EQ(::lstat(name.c_str(), &status), 0);
        // Checked with lstat, so that a link left under the target's name would not pass for the
        // regular file it leads to.
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        if (root) {
            EXPECT_EQ(status.st_uid, 65534u);
            EXPECT_EQ(status.st_gid, 65534u);
        }
        EXPECT_EQ(folder.Names(), std::vector<std::string> { "old.txt" });
    }

    TEST_P(Replacement, CreatesANewFileThroughALinkWithTheUmaskApplied)
    {
        ASSERT_EQ(::mkdir(folder.PathOf("real").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("real/new.txt", folder.PathOf("link.txt").c_str()), 0);
        FileReplacement replacement(folder.PathOf("link.txt"), Calls());
        replacement.Write("made");
        replacement.Finish();
        EXPECT_EQ(ReadFile(folder.PathOf("real/new.txt")), "made");
        EXPECT_EQ(PermissionBits(folder.PathOf("real/new.txt")), 0644u);
        EXPECT_EQ(folder.Names(), (std::vector<std::string> { "link.txt", "real" }));
        // The listing of the outer folder does not reach into "real", and a temporary file for the
        // link's target could be left there, so that folder is listed separately.
        std::vector<std::string> inReal;
        for (const auto& entry : std::filesystem::directory_iterator(folder.PathOf("real")))
            inReal.push_back(entry.path().filename().string());
        EXPECT_EQ(inReal, std::vector<std::string> { "new.txt" });
    }

    // Naming an unnamed file by its descriptor needs no privilege: a user who may write the
    // folder replaces a file in it either way.
    TEST_P(Replacement, ReplacesAFileForAnUnprivilegedUser)
    {
        // mkdir applies the umask of 022 and gives 0755 here; the chmod that follows is what opens
        // the folder to the other user.
        ASSERT_EQ(::mkdir(folder.PathOf("shared").c_str(), 0777), 0);
        ::chmod(folder.PathOf("shared").c_str(), 0777);
        const std::string name = folder.PathOf("shared/theirs.txt");
        const ReplacementCalls calls = Calls();
        const std::string result = RunInChild([&] {
            DropPrivileges();
            // The old file is made after the change of user, so it belongs to the user who
            // replaces it and keeping its owner takes no privilege.
            WriteFile(name, "old");
            FileReplacement replacement(name, calls);
            replacement.Write("new");
            replacement.Finish();
            return ReadFile(name);
        });
        EXPECT_EQ(result, "new");
    }

    // The flush or the close fails: the old file is as it was, the same file with the same type,
    // mode and bytes, the failure is the save's, and no temporary file is left.
    TEST_P(Replacement, FailedFlushOrCloseLeavesTheOldFile)
    {
        // Each entry lets one step fail and keeps the other real, so the close entry gets past a
        // successful flush before it fails.
        const std::pair<const char*, ReplacementCalls> failures[]
            = { { "flush", Calls(FailingFlush) }, { "close", Calls(::fsync, FailingClose) } };
        WriteFile(folder.PathOf("old.txt"), "old\r\n");
        ::chmod(folder.PathOf("old.txt").c_str(), 0604);
        ASSERT_EQ(::symlink("old.txt", folder.PathOf("link.txt").c_str()), 0);
        for (const auto& [step, calls] : failures) {
            for (const char* const target : { "old.txt", "link.txt" }) {
                const std::string name = folder.PathOf(target);
                // lstat records the name itself: the file for "old.txt", the link for "link.txt".
                // An unchanged inode number afterwards shows that nothing was renamed over it,
                // which equal bytes alone would not.
                struct stat before { };
                ASSERT_EQ(::lstat(name.c_str(), &before), 0);
                EXPECT_EQ(FailureOf([&] {
                    // The replacement lives inside the lambda, so it is destroyed before the
                    // folder is listed; whatever its destructor cleans up counts as cleaned up.
                    FileReplacement replacement(name, calls);
                    replacement.Write("new text");
                    replacement.Finish();
                }),
                    "Stream write error")
                    << step << " of " << target;
                struct stat after { };
                ASSERT_EQ(::lstat(name.c_str(), &after), 0);
                EXPECT_EQ(after.st_ino, before.st_ino) << step << " of " << target;
                EXPECT_EQ(after.st_mode, before.st_mode) << step << " of " << target;
                EXPECT_EQ(ReadFile(name), "old\r\n") << step << " of " << target;
                EXPECT_EQ(folder.Names(), (std::vector<std::string> { "link.txt", "old.txt" }))
                    << step << " of " << target;
            }
        }
    }

    // Runs `work` in a child process that it ends with SIGKILL, as a crash would end it.
    void KilledInChild(const std::function<void()>& work)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // An exception, or work that simply returns, ends the child with a normal exit. The
            // parent then reports "not killed", so a crash test cannot pass without reaching its
            // crash.
            try {
                work();
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed";
    }

    // A crash while the file is written or flushed leaves no file behind where the file starts
    // unnamed; once it is complete and named, a crash before the rename leaves it whole under its
    // temporary name, and the old file as it was.
    TEST_P(Replacement, CrashLeavesAtMostACompleteFileUnderATemporaryName)
    {
        const std::string name = folder.PathOf("old.txt");
        const std::string text = std::string(100000, 'n');
        WriteFile(name, "old");
        // These two crashes are tried for the unnamed way only: a file that has a name from the
        // start stays in the folder when the process dies.
        if (Unnamed()) {
            KilledInChild([&] {
                FileReplacement replacement(name, Calls());
                replacement.Write(text);
                ::raise(SIGKILL);
            });
            EXPECT_EQ(Others("old.txt"), std::vector<std::string> {}) << "killed while writing";
            KilledInChild([&] {
                // The flush is the killing call here, so the whole text has been handed over but
                // Finish has not got past the flush. The folder must still show no second file.
                FileReplacement replacement(name, Calls(KillingCall));
                replacement.Write(text);
                replacement.Finish();
            });
            EXPECT_EQ(Others("old.txt"), std::vector<std::string> {}) << "killed in the flush";
        }
        KilledInChild([&] {
            // The flush is real and the process dies in the close. The one file left must hold the
            // full 100000 bytes, and the target must still hold "old", so the rename over it comes
            // after the close.
            FileReplacement replacement(name, Calls(::fsync, KillingCall));
            replacement.Write(text);
            replacement.Finish();
        });
        const std::vector<std::string> left = Others("old.txt");
        ASSERT_EQ(left.size(), 1u) << "killed in the close";
        // The temporary name is built from the target's: a dot, "old.txt", another dot, then a
        // part the test leaves open. The leading dot hides it from ordinary listings.
        EXPECT_TRUE(left.front().starts_with(".old.txt.")) << left.front();
        EXPECT_TRUE(SameBytes(ReadFile(folder.PathOf(left.front())), text));
        EXPECT_EQ(ReadFile(name), "old");
    }

    // Bool runs each test with false and with true, and WayName turns these into "Named" and
    // "Unnamed" in the test names.
    INSTANTIATE_TEST_SUITE_P(Ways, Replacement, ::testing::Bool(), WayName);

    // ---- The add command's rule ----

    struct AddCase {
        const char* what;
        std::string document;
        std::string file;
        std::string result;
    };

    void PrintTo(const AddCase& item, std::ostream* out) { *out << item.what; }

    class Add : public ::testing::TestWithParam<AddCase> { };

    TEST_P(Add, LoadsIntoAnEmptyDocumentElseAppendsTheLines)
    {
        const ScratchFolder folder;
        const std::string name = folder.PathOf("add.txt");
        WriteFile(name, GetParam().file);
        // The document and the buffer are separate areas: the file passes through the buffer on
        // its way, and the test expects the buffer to end up empty in both branches of the rule.
        ByteTextArea document;
        document.ReplaceText(GetParam().document);
        ByteTextArea buffer;
        AddTextFile(document, buffer, name, Gbk());
        EXPECT_EQ(ReadText(document), GetParam().result);
        EXPECT_EQ(ReadText(buffer), "") << "the buffer is emptied";
        // The reference model is held to the same table, so a mistake in the model shows here and
        // not as a puzzling difference in a test that relies on it.
        EXPECT_EQ(
            reference::AddFile(GetParam().document, GetParam().file, Gbk()), GetParam().result)
            << "the reference itself";
    }

    // In a document that holds text, the end keeps its state. "x\r\n" ends in a break, so "a\r\nb"
    // is added with its last line closed. "x" does not, so a break goes in first and the last line
    // stays open: "a\nb\r" gives "x\r\na\r\nb", without the file's final break. An empty document
    // takes the normalised file as it is, open or closed. Two spaces count as text. A file without
    // lines adds nothing, not even the break.
    INSTANTIATE_TEST_SUITE_P(Files, Add,
        ::testing::Values(AddCase { "empty document, closed file", "", "a\r\nb\r\n", "a\r\nb\r\n" },
            AddCase { "empty document, open file", "", "a\r\nb", "a\r\nb" },
            AddCase { "empty document, empty file", "", "", "" },
            AddCase { "empty document, file normalised", "", "a\nb\rc", "a\r\nb\r\nc" },
            AddCase { "after a break, closed file", "x\r\n", "a\r\nb\r\n", "x\r\na\r\nb\r\n" },
            AddCase { "after a break, open file", "x\r\n", "a\r\nb", "x\r\na\r\nb\r\n" },
            AddCase { "no break, blank line kept", "x", "a\r\n\r\nb", "x\r\na\r\n\r\nb" },
            AddCase { "no break, empty file", "x", "", "x" },
            AddCase { "only a break", "\r\n", "a\r\n", "\r\na\r\n" },
            AddCase { "spaces are not empty", "  ", "a\r\n", "  \r\na" },
            AddCase { "file of line breaks only", "x\r\n", "\n\n", "x\r\n\r\n\r\n" },
            AddCase { "file normalised first", "x", "a\nb\r", "x\r\na\r\nb" },
            AddCase { "file cut at NUL", "x\r\n", "a\nb\0c"s, "x\r\na\r\nb\r\n" },
            AddCase { "lead byte keeps its LF", "x", "\xB0\na", "x\r\n\xB0\na" }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    TEST(AddTextFile, AddsTheSameFileTwiceInOrder)
    {
        const ScratchFolder folder;
        const std::string name = folder.PathOf("twice.txt");
        WriteFile(name, "a\nb");
        ByteTextArea document;
        ByteTextArea buffer;
        // The first call loads "a\r\nb" into the empty document. The second finds text without a
        // final break, so it puts a break before the lines and leaves the last one open. The same
        // buffer serves both calls, which works because it is emptied each time.
        AddTextFile(document, buffer, name, Gbk());
        AddTextFile(document, buffer, name, Gbk());
        EXPECT_EQ(ReadText(document), "a\r\nb\r\na\r\nb");
        // An empty file added to an empty document leaves it empty, so the next file is loaded.
        WriteFile(name, "");
        ByteTextArea empty;
        AddTextFile(empty, buffer, name, Gbk());
        EXPECT_EQ(ReadText(empty), "");
    }

    TEST(AddTextFile, FailsWithoutChangingTheDocument)
    {
        const ScratchFolder folder;
        const std::string missing = folder.PathOf("missing.txt");
        // An empty document takes the loading branch and "x" the appending one; a file that cannot
        // be opened must leave either as it was.
        for (const std::string& held : { ""s, "x"s }) {
            ByteTextArea document;
            document.ReplaceText(held);
            ByteTextArea buffer;
            EXPECT_EQ(FailureOf([&] { AddTextFile(document, buffer, missing, Gbk()); }),
                "Cannot open file " + missing);
            EXPECT_EQ(ReadText(document), held);
        }
        // Lines that do not fit are not appended, not even in part.
        const std::string name = folder.PathOf("big.txt");
        WriteFile(name, "a\r\nbcd");
        // The result would be "x", CR LF, "a", CR LF and "bcd", 9 bytes against a capacity of 8.
        // The first added line alone would bring it to 6 and fit, so an append line by line would
        // leave part of the file behind before failing. The buffer has the default capacity, so
        // the file itself loads.
        ByteTextArea document(8);
        document.ReplaceText("x");
        ByteTextArea buffer;
        EXPECT_EQ(FailureOf([&] { AddTextFile(document, buffer, name, Gbk()); }),
            "Text exceeds memo capacity");
        EXPECT_EQ(ReadText(document), "x");
    }

} // namespace
} // namespace plenmor
