/*
 * Tests the drive-letter file layer in platform::files against a temporary folder attached as
 * drive e:, covering case-insensitive lookups, whole-file reads and mappings, input and output
 * files, renames, folder creation, atomic replacement and locks. The FilesTest fixture installs a
 * fresh drive table before each test and removes it, together with any fault hook, afterwards, so
 * no test sees another's cached listings. FaultHook subclasses, installed with SetFaultHook, make
 * chosen operations fail, cut writes short or report a full disk, and each test compares the
 * OsError or DiskFullError message exactly. DestinationTest counts folder listings to check that
 * the layer keeps its own listings current, and FullDiskTest mounts small tmpfs disks so that
 * space really runs out.
 */
#include "platform/drives.h"
#include "platform/error.h"
#include "platform/files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sys/mount.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace files = platform::files;
using testsupport::TempFolder;

// Copies the bytes into a string so that EXPECT_EQ can compare them as text; the size is passed
// along, so zero bytes inside the data are kept rather than ending the string.
std::string Text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Works the same for a mapped FileBytes and for one whose bytes were read into memory, since both
// are compared through Bytes().
std::string Text(const files::FileBytes& bytes) {
    return Text(bytes.Bytes());
}

// e: is a temporary folder; the machine's mounts stay out of it.
class FilesTest : public testing::Test {
protected:
    // The mounts file and labels folder point at paths that are never created, so the table knows
    // of no drive except the ones this fixture and its subclasses attach.
    void SetUp() override {
        fs::create_directories(temp.Path() / "e");
        platform::DriveTableConfig config;
        config.mountsFile = (temp.Path() / "no-mounts").string();
        config.labelsFolder = (temp.Path() / "no-labels").string();
        config.listingRecheck = std::chrono::hours(1); // a stalled machine changes nothing
        // The table is handed over as a unique_ptr, so each test starts with an empty table and no
        // listing cached by an earlier test.
        platform::SetDrives(std::make_unique<platform::DriveTable>(config));
        // From here on every "e:\\..." path resolves below temp/e; "q:" stays unattached and
        // serves as the unknown drive in the tests.
        platform::Drives().Attach('e', (temp.Path() / "e").string());
    }
    // The hook is cleared first because every hook in these tests is a local object that dies with
    // the test body; a pointer left installed would dangle into the next test.
    void TearDown() override {
        files::SetFaultHook(nullptr);
        platform::SetDrives(nullptr);
    }
    // Takes a host-side relative path with forward slashes and returns the host path written,
    // which tests use to change the file behind the layer's back.
    fs::path Write(const std::string& relative, std::string_view content) {
        return temp.WriteFile("e/" + relative, content);
    }
    // Gives the host path a drive path below e: should land on; with an empty relative path it is
    // the drive's own folder.
    std::string HostPath(const std::string& relative) const {
        return (temp.Path() / "e" / relative).string();
    }

    TempFolder temp;
};

// Passes only when the action throws an OsError whose text equals `message` exactly; returning
// normally is recorded as a failure, and any other exception type leaves this helper and fails the
// test.
void ExpectError(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no error, expected \"" << message << "\"";
    } catch (const platform::OsError& error) {
        EXPECT_EQ(error.what(), message);
    }
}

// A full disk is an error of its own kind, so that a caller can stop at it.
void ExpectDiskFull(const std::function<void()>& action, const std::string& failed) {
    try {
        action();
        ADD_FAILURE() << "no error, expected a full disk at \"" << failed << "\"";
    } catch (const platform::DiskFullError& error) {
        EXPECT_EQ(error.what(), failed + ": there is not enough space on the disk");
    } catch (const platform::OsError& error) {
        ADD_FAILURE() << "not a full disk: " << error.what();
    }
}

// Each case gives the expected file test, folder test and size; an empty file has size 0 while a
// missing path or an unattached drive has no size at all, and folders report 0.
TEST_F(FilesTest, ExistenceAndSizeTellFilesFromFolders) {
    Write("iPod_Control/Music/F01/ABCD.mp3", "12345");
    Write("iPod_Control/empty.bin", "");
    struct Case {
        const char* path;
        bool file;
        bool folder;
        std::optional<std::uint64_t> size;
    };
    const Case cases[] = {
        {"e:\\iPod_Control\\Music\\F01\\ABCD.mp3", true, false, 5},
        {"e:\\ipod_control\\music\\f01\\abcd.mp3", true, false, 5},
        {"e:\\iPod_Control\\empty.bin", true, false, 0},
        {"e:\\iPod_Control\\Music", false, true, 0},
        {"e:\\", false, true, 0},
        {"e:\\iPod_Control\\Music\\F02", false, false, std::nullopt},
        {"q:\\iPod_Control", false, false, std::nullopt},
    };
    // Streaming the path into each expectation names the failing case, since the loop otherwise
    // gives no clue which row broke.
    for (const auto& c : cases) {
        EXPECT_EQ(files::FileExists(c.path), c.file) << c.path;
        EXPECT_EQ(files::DirectoryExists(c.path), c.folder) << c.path;
        EXPECT_EQ(files::FindSize(c.path), c.size) << c.path;
    }
}

// Both readers must keep one contract: the same content for a case-insensitive match, and "Cannot
// open file" followed by the path as the caller spelled it for anything that is not a readable
// regular file.
TEST_F(FilesTest, WholeFileReadersReadWhatIsThereOrSayWhyNot) {
    Write("iPod_Control/iTunes/iTunesDB", "database");
    // A FIFO opened for reading would block until a writer came, so this case checks that neither
    // reader waits on it.
    ASSERT_EQ(mkfifo(HostPath("iPod_Control/iTunes/pipe").c_str(), 0600), 0);
    const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>>
        readers = {
            {"read", [](const std::string& path) { return Text(files::ReadWholeFile(path)); }},
            {"mapped", [](const std::string& path) { return Text(files::MapWholeFile(path)); }},
        };
    for (const auto& [name, read] : readers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read("e:\\iPod_Control\\iTunes\\itunesdb"), "database");
        // Held as std::string so the lambda and the expected message share the same text built
        // from the drive path.
        for (const std::string path : {"e:\\iPod_Control\\iTunes\\Missing", "e:\\iPod_Control",
                                       "q:\\x",
                                       // A named pipe in place of the database neither hangs
                                       // nor reads as a file.
                                       "e:\\iPod_Control\\iTunes\\pipe"})
            ExpectError([&] { read(path); }, "Cannot open file " + path);
    }
}

// Fails one kind of operation and remembers the host paths it was shown.
class ScriptedFaults : public files::FaultHook {
public:
    // Every override records the host path it is given before deciding, so tests can check which
    // host file the layer resolved a drive path to.
    bool FailOpen(const std::string& hostPath) override { return Note(hostPath, failOpen); }
    bool FailCreate(const std::string& hostPath) override { return Note(hostPath, failCreate); }
    // Records the path and runs beforeRead ahead of the decision, letting a test change the file
    // between the layer's size check and its read.
    bool FailRead(const std::string& hostPath, std::uint64_t offset) override {
        Note(hostPath, false);
        if (beforeRead)
            beforeRead();
        // Fails each read at or past the offset; with failReadAt 4096 the reads at 0 and 2048 pass
        // and the one at 4096 fails, while 0 fails the very first read.
        return failReadAt && offset >= *failReadAt;
    }
    // Caps how many bytes one write may store; the SIZE_MAX default leaves every write whole.
    std::size_t WriteLimit(const std::string& hostPath, std::size_t requested) override {
        Note(hostPath, false);
        return std::min(requested, writeLimit);
    }
    bool FailWrite(const std::string& hostPath) override { return Note(hostPath, failWrite); }
    bool DiskFull(const std::string& hostPath) override { return Note(hostPath, diskFull); }

    bool failOpen = false, failCreate = false, failWrite = false, diskFull = false;
    std::optional<std::uint64_t> failReadAt;
    std::size_t writeLimit = SIZE_MAX;
    std::function<void()> beforeRead;
    std::vector<std::string> seen;

private:
    bool Note(const std::string& hostPath, bool result) {
        seen.push_back(hostPath);
        return result;
    }
};

// Whether this file system grants a read lease on a file nobody writes.
bool GrantsLeases(const std::string& hostPath) {
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    const bool granted = fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    if (fd >= 0)
        close(fd);
    return granted;
}

// Whether a writer may open `hostPath` now, without waiting.
bool WriterGetsIn(const std::string& hostPath) {
    // O_NONBLOCK makes an open that would have to wait for a lease break fail at once, so the
    // probe never stalls the test.
    const int fd = open(hostPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

TEST_F(FilesTest, AMappedFileKeepsWritersOutUntilItsBytesAreReleased) {
    // 3 << 20 is 3 MiB, large enough to span many pages; the last four bytes differ so that a
    // mapping that lost its tail compares unequal.
    std::string content(3 << 20, 'x');
    content.replace(content.size() - 4, 4, "last");
    Write("iPod_Control/iTunes/iTunesDB", content);
    const std::string host = HostPath("iPod_Control/iTunes/iTunesDB");
    // Without leases the mapping cannot keep writers out, so the rest of the test has nothing to
    // check.
    if (!GrantsLeases(host))
        GTEST_SKIP() << "this file system grants no leases";

    files::FileBytes held = files::MapWholeFile("e:\\iPod_Control\\iTunes\\iTunesDB");
    ASSERT_TRUE(held.IsMapped());
    EXPECT_EQ(Text(held), content);
    EXPECT_FALSE(WriterGetsIn(host));
    // Moving the FileBytes must carry the lease along, and assigning an empty one must release it;
    // only then may a writer open the file.
    files::FileBytes moved = std::move(held);
    EXPECT_EQ(Text(moved), content);
    EXPECT_FALSE(WriterGetsIn(host));
    moved = files::FileBytes();
    EXPECT_TRUE(WriterGetsIn(host));
}

// A file already open for writing gets no lease, so MapWholeFile must fall back to reading it into
// memory and hold nothing afterwards.
TEST_F(FilesTest, AFileThatCannotBeHeldIsReadInstead) {
    Write("iPod_Control/iTunes/iTunesDB", "database");
    Write("iPod_Control/iTunes/empty", "");
    const std::string host = HostPath("iPod_Control/iTunes/iTunesDB");
    {
        // Open for writing elsewhere: no lease is granted.
        const int writer = open(host.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        // The writer stays open across this call so that the lease is refused, and is closed only
        // afterwards.
        const files::FileBytes bytes = files::MapWholeFile("e:\\iPod_Control\\iTunes\\iTunesDB");
        close(writer);
        EXPECT_FALSE(bytes.IsMapped());
        EXPECT_EQ(Text(bytes), "database");
        EXPECT_TRUE(WriterGetsIn(host));
    }
    // An empty file has nothing to map; it comes back as no bytes and leaves no lease behind.
    const files::FileBytes empty = files::MapWholeFile("e:\\iPod_Control\\iTunes\\empty");
    EXPECT_TRUE(empty.Bytes().empty());
    EXPECT_TRUE(WriterGetsIn(HostPath("iPod_Control/iTunes/empty")));

    // The hook is shown the reads a mapping would not make.
    ScriptedFaults faults;
    // Offset 0 fails the first read the hook is asked about, so the call must end in "Stream read
    // error" and still release the file for writers.
    faults.failReadAt = 0;
    files::SetFaultHook(&faults);
    ExpectError([] { files::MapWholeFile("e:\\iPod_Control\\iTunes\\iTunesDB"); },
                "Stream read error");
    EXPECT_TRUE(WriterGetsIn(host));
}

// Error messages repeat the drive path exactly as the caller wrote it, while the hook is shown the
// resolved host path in its real letter case.
TEST_F(FilesTest, FaultHookFailuresCarryTheProgramsMessages) {
    Write("Music/a.mp3", std::string(5000, 'a'));
    ScriptedFaults faults;
    files::SetFaultHook(&faults);

    faults.failOpen = true;
    ExpectError([] { files::ReadWholeFile("e:\\music\\A.MP3"); },
                "Cannot open file e:\\music\\A.MP3");
    ASSERT_FALSE(faults.seen.empty());
    EXPECT_EQ(faults.seen.back(), HostPath("Music/a.mp3"));
    faults.failOpen = false;

    faults.failCreate = true;
    // The failure is thrown by the OutputFile constructor itself, and no empty file may be left
    // under the name.
    ExpectError([] { files::OutputFile out("e:\\out.mp3"); }, "Cannot create file e:\\out.mp3");
    EXPECT_FALSE(fs::exists(HostPath("out.mp3")));
    faults.failCreate = false;

    // Two 2048-byte reads cover offsets 0 to 4095; the third starts at 4096 and is the first
    // refused.
    faults.failReadAt = 4096;
    files::InputFile in("e:\\Music\\a.mp3");
    char block[2048];
    EXPECT_EQ(in.Read(block, sizeof block), 2048u);
    EXPECT_EQ(in.Read(block, sizeof block), 2048u);
    ExpectError([&] { in.Read(block, sizeof block); }, "Stream read error");
    faults.failReadAt.reset();

    faults.failWrite = true;
    files::OutputFile out("e:\\out.mp3");
    ExpectError([&] { out.Write(block, sizeof block); }, "Stream write error");
}

// With diskFull set, creating a file and making a folder throw DiskFullError, and the folder call
// fails at its first missing level, e:\\Artist, making nothing.
TEST_F(FilesTest, TheFaultHooksFullDiskFailsWhatAFullDiskFails) {
    ScriptedFaults faults;
    faults.diskFull = true;
    files::SetFaultHook(&faults);
    char block[2048] = {};

    ExpectDiskFull([] { files::OutputFile out("e:\\out.mp3"); }, "Cannot create file e:\\out.mp3");
    ExpectDiskFull([] { files::CreateFolders("e:\\Artist\\Album"); },
                   "Cannot create folder e:\\Artist");
    EXPECT_FALSE(fs::exists(HostPath("Artist")));

    // The disk is made full only after the file exists, so the writes below can be tested on an
    // open file.
    faults.diskFull = false;
    files::OutputFile out("e:\\out.mp3");
    faults.diskFull = true;
    // A write that stores all it is given finds room enough; one cut short finds none.
    EXPECT_EQ(out.Write(block, sizeof block), sizeof block);
    // With the limit the next write stores 100 of 2048 bytes; under a full disk that short write
    // becomes an error, yet the 100 bytes stay written.
    faults.writeLimit = 100;
    ExpectDiskFull([&] { out.Write(block, sizeof block); }, "Stream write error");
    out.Close();
    // 2048 bytes from the whole write plus the 100 kept from the cut one give 2148 bytes on disk.
    EXPECT_EQ(fs::file_size(HostPath("out.mp3")), sizeof block + 100);

    // Without a full disk the cut write is a short write, as ever.
    faults.diskFull = false;
    files::OutputFile shorter("e:\\short.mp3");
    // The same cap without a full disk simply returns the count stored, leaving the caller to
    // write the rest.
    EXPECT_EQ(shorter.Write(block, sizeof block), 100u);
}

// The hook shrinks the file to 100 bytes before every read, so the reader, having sized it at
// 10000 bytes, finds the data gone and must report an error rather than return a short file.
TEST_F(FilesTest, FileThatShrinksWhileReadIsAStreamReadError) {
    auto host = Write("iPod_Control/iTunes/iTunesDB", std::string(10000, 'x'));
    ScriptedFaults faults;
    faults.beforeRead = [&] { fs::resize_file(host, 100); };
    files::SetFaultHook(&faults);

    ExpectError([] { files::ReadWholeFile("e:\\iPod_Control\\iTunes\\iTunesDB"); },
                "Stream read error");
}

// Size asks for the current size each time while SizeWhenOpened keeps the size seen at open, so
// after the append they read 6000 and 5000.
TEST_F(FilesTest, InputFileReadsInBlocksUntilTheEnd) {
    const fs::path host = Write("a.bin", std::string(5000, 'a'));
    files::InputFile in("e:\\A.BIN");
    EXPECT_EQ(in.Size(), 5000u);
    std::ofstream(host, std::ios::app) << std::string(1000, 'b'); // grows after the open
    EXPECT_EQ(in.SizeWhenOpened(), 5000u);
    EXPECT_EQ(in.Size(), 6000u);
    char block[2048];
    // Reads run to the current end, not the size at open: 2048 + 2048 + 1904 = 6000, and the next
    // read returns 0.
    EXPECT_EQ(in.Read(block, sizeof block), 2048u);
    EXPECT_EQ(in.Read(block, sizeof block), 2048u);
    EXPECT_EQ(in.Read(block, sizeof block), 1904u);
    EXPECT_EQ(in.Read(block, sizeof block), 0u);

    // Opened where the caller's own lookup found it, under the name the caller knows.
    const std::optional<platform::HostEntry> found = platform::Drives().Resolve("e:\\a.BIN");
    ASSERT_TRUE(found && found->exists);
    files::InputFile resolved("e:\\a.BIN", *found);
    EXPECT_EQ(resolved.SizeWhenOpened(), 6000u);
    fs::create_directories(HostPath("Folder"));
    const std::optional<platform::HostEntry> folder = platform::Drives().Resolve("e:\\Folder");
    ASSERT_TRUE(folder);
    // The entry exists but is a folder, so opening it as a file must fail with the caller's path
    // in the message.
    ExpectError([&] { files::InputFile opened("e:\\Folder", *folder); },
                "Cannot open file e:\\Folder");
}

// Nobody sees the file before it is named; it goes into the folder whatever the letter case the
// path spells it in, and never over a name that is taken.
TEST_F(FilesTest, AnUnnamedFileIsNamedOnlyWhereNoFileIsYet) {
    // The unnamed file is made in the folder found case-insensitively from "OUT" and stays
    // invisible there until Publish names it.
    Write("Out/Taken.mp3", "taken");
    files::OutputFile unnamed("e:\\OUT\\New.mp3", files::OutputFile::Unnamed{});
    // Skipped rather than failed: a file system without unnamed files leaves IsOpen false and no
    // exception.
    if (!unnamed.IsOpen())
        GTEST_SKIP() << "this file system makes no unnamed files";
    EXPECT_EQ(unnamed.Write("new", 3), 3u);
    EXPECT_FALSE(fs::exists(HostPath("Out/New.mp3")));
    ASSERT_TRUE(unnamed.Publish("e:\\OUT\\New.mp3"));
    unnamed.Close();
    EXPECT_EQ(testsupport::ReadFile(HostPath("Out/New.mp3")), "new");

    // Opening still succeeds when the name is taken; only Publish refuses, and the file already
    // there keeps its content.
    files::OutputFile clash("e:\\out\\taken.MP3", files::OutputFile::Unnamed{});
    ASSERT_TRUE(clash.IsOpen());
    EXPECT_FALSE(clash.Publish("e:\\out\\taken.MP3"));
    EXPECT_EQ(testsupport::ReadFile(HostPath("Out/Taken.mp3")), "taken");

    // Without a folder to lie in, no unnamed file: the caller writes under a name instead.
    for (const char* nowhere : {"e:\\Missing\\x.mp3", "e:\\Out\\Taken.mp3\\x.mp3", "q:\\x.mp3"})
        EXPECT_FALSE(files::OutputFile(nowhere, files::OutputFile::Unnamed{}).IsOpen()) << nowhere;
    // Only the published file and the original remain, so neither the refused publish nor the
    // failed opens left any entry in the folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(HostPath("Out")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"New.mp3", "Taken.mp3"}));
}

// Opening an existing file under another letter case truncates that host file, so 4000 bytes
// become 3, and no second file appears.
TEST_F(FilesTest, OutputFileCreatesOrTruncates) {
    Write("Song.mp3", std::string(4000, 'o'));
    {
        files::OutputFile out("e:\\song.mp3"); // the existing file, whatever its case
        EXPECT_EQ(out.Write("new", 3), 3u);
        out.Close();
        // A second Close must do nothing harmful after the first.
        out.Close();
    }
    EXPECT_EQ(testsupport::ReadFile(HostPath("Song.mp3")), "new");

    {
        files::OutputFile out("e:\\Fresh.mp3");
        EXPECT_EQ(out.Write("abc", 3), 3u);
    } // closed without Close()
    EXPECT_EQ(testsupport::ReadFile(HostPath("Fresh.mp3")), "abc");

    // A folder of that name, a missing parent folder and an unattached drive each end in the same
    // "Cannot create file" message.
    fs::create_directories(HostPath("Folder.mp3"));
    ExpectError([] { files::OutputFile out("e:\\Folder.mp3"); },
                "Cannot create file e:\\Folder.mp3");
    ExpectError([] { files::OutputFile out("e:\\No\\Such\\x.mp3"); },
                "Cannot create file e:\\No\\Such\\x.mp3");
    ExpectError([] { files::OutputFile out("q:\\x.mp3"); }, "Cannot create file q:\\x.mp3");
}

// A capped write is not an error: Write returns the 100 bytes stored and only those reach the
// file, so callers must loop to write everything.
TEST_F(FilesTest, WriteLimitGivesAShortWrite) {
    ScriptedFaults faults;
    faults.writeLimit = 100;
    files::SetFaultHook(&faults);
    char block[2048];
    std::memset(block, 'w', sizeof block);

    files::OutputFile out("e:\\short.mp3");
    EXPECT_EQ(out.Write(block, sizeof block), 100u);
    out.Close();
    EXPECT_EQ(fs::file_size(HostPath("short.mp3")), 100u);
}

TEST_F(FilesTest, CopyFromCopiesEveryByteInTheKernelOrThroughTheHook) {
    // 3007 bytes with a pattern from i * 31, so a dropped, doubled or shifted byte shows; with a
    // 1000-byte buffer the copy takes three full rounds and a 7-byte tail, then a round that reads
    // 0 ends the loop.
    std::string content(3 * 1000 + 7, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 31);
    Write("source", content);
    std::vector<char> buffer(1000);
    const auto copyAll = [&](const char* target) {
        files::InputFile input("e:\\source");
        files::OutputFile output(target);
        std::size_t total = 0;
        for (;;) {
            const auto copied = output.CopyFrom(input, buffer.size(), buffer.data());
            // Every round must store all it read when nothing interferes; the loop relies on read
            // reaching 0 at the end of the input.
            EXPECT_EQ(copied.stored, copied.read);
            if (copied.read == 0)
                break;
            total += copied.read;
        }
        output.Close();
        return total;
    };
    EXPECT_EQ(copyAll("e:\\kernel"), content.size());
    EXPECT_EQ(testsupport::ReadFile(HostPath("kernel")), content);

    // With the hook capping writes at 10 bytes, one CopyFrom reports 1000 read but only 10 stored,
    // so a caller sees the shortfall by comparing the two counts.
    ScriptedFaults faults;
    faults.writeLimit = 10;
    files::SetFaultHook(&faults);
    files::InputFile input("e:\\source");
    files::OutputFile output("e:\\short");
    const auto copied = output.CopyFrom(input, buffer.size(), buffer.data());
    EXPECT_EQ(copied.read, 1000u);
    EXPECT_EQ(copied.stored, 10u);
}

// RenameFile replaces an existing target matched in any letter case, and the content ends up under
// the host name already there, Old.mp3.
TEST_F(FilesTest, RenameReplacesAndDeleteRemoves) {
    Write("Old.mp3", "old");
    Write("New.mp3", "new");
    EXPECT_TRUE(files::RenameFile("e:\\new.mp3", "e:\\OLD.MP3"));
    EXPECT_EQ(testsupport::ReadFile(HostPath("Old.mp3")), "new");
    EXPECT_FALSE(fs::exists(HostPath("New.mp3")));
    // A missing source gives false rather than an exception, as does deleting a missing file or a
    // folder below.
    EXPECT_FALSE(files::RenameFile("e:\\gone.mp3", "e:\\x.mp3"));

    EXPECT_TRUE(files::DeleteFile("e:\\old.mp3"));
    EXPECT_FALSE(fs::exists(HostPath("Old.mp3")));
    EXPECT_FALSE(files::DeleteFile("e:\\old.mp3"));
    fs::create_directories(HostPath("Folder"));
    EXPECT_FALSE(files::DeleteFile("e:\\Folder"));
}

// The returned list holds only the folders made, spelled with the existing host case for levels
// already there (Abba) and the caller's spelling for new ones.
TEST_F(FilesTest, CreateFoldersMakesWhatIsMissingAndUsesWhatIsThereInAnyLetterCase) {
    Write("Music/Abba/Old.mp3", "x");
    Write("Music/Song", "a file");

    EXPECT_EQ(files::CreateFolders("e:\\Music\\ABBA\\Gold\\Disc 1"),
              (std::vector<std::string>{"e:\\Music\\Abba\\Gold", "e:\\Music\\Abba\\Gold\\Disc 1"}));
    EXPECT_TRUE(fs::is_directory(HostPath("Music/Abba/Gold/Disc 1")));
    EXPECT_FALSE(fs::exists(HostPath("Music/ABBA")));
    // Every level already exists in some case, so nothing is made and the list is empty.
    EXPECT_EQ(files::CreateFolders("e:\\music\\abba\\gold"), std::vector<std::string>());
    // The doubled backslash gives an empty path part, which is skipped rather than made into a
    // folder.
    EXPECT_EQ(files::CreateFolders("e:\\\\Root Folder"),
              std::vector<std::string>{"e:\\Root Folder"});

    // A file where a folder is to be: nothing is made.
    ExpectError([] { files::CreateFolders("e:\\Music\\song\\Live"); },
                "Cannot create folder e:\\Music\\song");
    // The error names the level as the caller spelled it, "song", and no part below the file is
    // made.
    EXPECT_FALSE(fs::exists(HostPath("Music/Song/Live")));
}

// Refuses to create one folder, as a full or read-only disk does.
class RefuseFolder : public files::FaultHook {
public:
    explicit RefuseFolder(std::string name) : name_(std::move(name)) {}
    bool FailCreate(const std::string& path) override { return path.ends_with("/" + name_); }

private:
    std::string name_;
};

// Artist is made first and Album is then refused; the layer must remove Artist again, leaving Out,
// which existed before the call, empty.
TEST_F(FilesTest, AFolderThatCannotBeMadeRemovesTheOnesMadeBeforeIt) {
    fs::create_directories(HostPath("Out"));
    RefuseFolder refuse("Album");
    files::SetFaultHook(&refuse);

    ExpectError([] { files::CreateFolders("e:\\Out\\Artist\\Album\\CD1"); },
                "Cannot create folder e:\\Out\\Artist\\Album");

    EXPECT_EQ(testsupport::SortedNames(HostPath("Out")), std::vector<std::string>());
}

// Only an empty folder goes; a folder with content, a file and a missing path all give false
// without throwing, and the name matches in any case.
TEST_F(FilesTest, RemoveEmptyFolderRemovesOnlyAnEmptyFolder) {
    Write("Full/Song.mp3", "x");
    Write("File.mp3", "x");
    fs::create_directories(HostPath("Empty"));

    EXPECT_FALSE(files::RemoveEmptyFolder("e:\\Full"));
    EXPECT_FALSE(files::RemoveEmptyFolder("e:\\File.mp3"));
    EXPECT_FALSE(files::RemoveEmptyFolder("e:\\Missing"));
    EXPECT_TRUE(files::RemoveEmptyFolder("e:\\EMPTY"));
    EXPECT_EQ(testsupport::SortedNames(temp.Path() / "e"),
              (std::vector<std::string>{"File.mp3", "Full"}));
}

// Keeps only the permission bits so that modes compare directly with the expected values.
fs::perms Mode(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

TEST_F(FilesTest, WriteFileAtomicallyReplacesTheContentAndKeepsThePermissionBits) {
    // umask can only be read by setting it, so it is set to 0 and at once put back; with a umask
    // of 022 a new file gets 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    const auto created = static_cast<fs::perms>(0666 & ~mask);
    struct Case {
        const char* label;
        std::optional<fs::perms> before; // nullopt: no file yet
        fs::perms after;
    };
    const Case cases[] = {
        {"missing", std::nullopt, created},
        {"owner only", fs::perms(0600), fs::perms(0600)},
        {"group reads", fs::perms(0640), fs::perms(0640)},
        {"group writes", fs::perms(0664), fs::perms(0664)},
        {"executable", fs::perms(0755), fs::perms(0755)},
    };
    // The old content is longer than the new, so a replacement that kept the old tail would show;
    // only app.ini may remain, proving no temporary file is left behind.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.label);
        fs::remove_all(HostPath("Settings"));
        fs::create_directories(HostPath("Settings"));
        if (item.before) {
            Write("Settings/app.ini", "old content, longer than the new");
            fs::permissions(HostPath("Settings/app.ini"), *item.before);
        }
        files::WriteFileAtomically("e:\\SETTINGS\\app.ini", "new");
        EXPECT_EQ(testsupport::ReadFile(HostPath("Settings/app.ini")), "new");
        EXPECT_EQ(Mode(HostPath("Settings/app.ini")), item.after);
        EXPECT_EQ(testsupport::SortedNames(HostPath("Settings")),
                  std::vector<std::string>{"app.ini"});
    }
}

// Each mode lacks the owner's write bit, 0200, even 0555 which has execute bits, so each must be
// refused with the file's content and mode untouched.
TEST_F(FilesTest, AReadOnlyFileIsNeitherReplacedNorChanged) {
    // Root may write any file; the owner's write bit is what says read-only, as the read-only
    // attribute does on FAT.
    for (const auto mode : {fs::perms(0444), fs::perms(0400), fs::perms(0555), fs::perms(0)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Write("app.ini", "old");
        fs::permissions(HostPath("app.ini"), mode);
        ExpectError([] { files::WriteFileAtomically("e:\\app.ini", "new"); },
                    "Cannot write file e:\\app.ini: it is read-only");
        EXPECT_EQ(testsupport::ReadFile(HostPath("app.ini")), "old");
        EXPECT_EQ(Mode(HostPath("app.ini")), mode);
        // Write access is restored so the next iteration's Write can overwrite the file.
        fs::permissions(HostPath("app.ini"), fs::perms(0644));
    }
    // No temporary file may be left beside the refused one.
    EXPECT_EQ(testsupport::SortedNames(HostPath("")), std::vector<std::string>{"app.ini"});
}

// Refuses one step of the file layer for one file.
class RefusingStep : public files::FaultHook {
public:
    RefusingStep(std::string path, std::string step)
        : path_(std::move(path)), step_(std::move(step)) {}
    bool FailCreate(const std::string& path) override { return Refuses(path, "create"); }
    bool FailWrite(const std::string& path) override { return Refuses(path, "write"); }
    std::size_t WriteLimit(const std::string& path, std::size_t requested) override {
        return Refuses(path, "short write") ? requested / 2 : requested;
    }
    bool FailRename(const std::string& path) override { return Refuses(path, "rename"); }

private:
    bool Refuses(const std::string& path, const std::string& step) const {
        return path == path_ && step == step_;
    }
    std::string path_;
    std::string step_;
};

// Each message names the step in parentheses and ends in the system's error text; a refused rename
// is reported as "replace" and a halved write as "No space left on device".
TEST_F(FilesTest, EachRefusedStepOfAReplacementLeavesTheOldFileAlone) {
    struct Case {
        const char* step;
        const char* message;
    };
    const Case cases[] = {
        {"create", "Cannot write file e:\\app.ini (create): Permission denied"},
        {"write", "Cannot write file e:\\app.ini (write): Input/output error"},
        {"short write", "Cannot write file e:\\app.ini (write): No space left on device"},
        {"rename", "Cannot write file e:\\app.ini (replace): Permission denied"},
    };
    for (const bool existed : {true, false}) {
        for (const Case& item : cases) {
            SCOPED_TRACE(std::string(item.step) + (existed ? " over a file" : " of a new file"));
            // Removing a file that is not there is harmless, so each round starts from a folder
            // without app.ini.
            fs::remove(HostPath("app.ini"));
            if (existed) {
                Write("app.ini", "old");
                fs::permissions(HostPath("app.ini"), fs::perms(0640));
            }
            // Keyed on the final file's host path, so the refusal applies to the file being
            // replaced.
            RefusingStep hook(HostPath("app.ini"), item.step);
            files::SetFaultHook(&hook);
            ExpectError([] { files::WriteFileAtomically("e:\\app.ini", "new content"); },
                        item.message);
            // The hook is a local of this loop body and dies at its end, so it is uninstalled
            // before the checks and before the next round.
            files::SetFaultHook(nullptr);
            if (existed) {
                EXPECT_EQ(testsupport::ReadFile(HostPath("app.ini")), "old");
                EXPECT_EQ(Mode(HostPath("app.ini")), fs::perms(0640));
                EXPECT_EQ(testsupport::SortedNames(HostPath("")),
                          std::vector<std::string>{"app.ini"});
            } else {
                EXPECT_TRUE(testsupport::SortedNames(HostPath("")).empty());
            }
        }
    }
}

// A refused rename must report false and leave both the source and the target as they were.
TEST_F(FilesTest, ARefusedRenameFailsRenameFile) {
    Write("Part.mp3", "new");
    Write("Song.mp3", "old");
    RefusingStep hook(HostPath("Song.mp3"), "rename");
    files::SetFaultHook(&hook);
    EXPECT_FALSE(files::RenameFile("e:\\Part.mp3", "e:\\Song.mp3"));
    files::SetFaultHook(nullptr);
    EXPECT_EQ(testsupport::ReadFile(HostPath("Song.mp3")), "old");
    EXPECT_EQ(testsupport::ReadFile(HostPath("Part.mp3")), "new");
}

// The lock makes the file when it is missing; RemoveIfCreated deletes it only if the lock made it
// and it was not written since, and the layer's own FileExists must see the removal.
TEST_F(FilesTest, ALockRemovesOnlyTheEmptyFileItCreatedItself) {
    struct Case {
        const char* label;
        bool existed;
        bool writtenWhileLocked;
        bool remains;
    };
    const Case cases[] = {
        {"created by the lock", false, false, false},
        {"there before", true, false, true},
        {"created, then written", false, true, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.label);
        fs::remove(HostPath("app.cnt"));
        if (item.existed)
            Write("app.cnt", "");
        files::FileLock lock("e:\\app.cnt");
        EXPECT_TRUE(files::FileExists("e:\\app.cnt"));
        if (item.writtenWhileLocked)
            files::WriteFileAtomically("e:\\app.cnt", "[Error Log]\r\n");
        lock.RemoveIfCreated();
        EXPECT_EQ(fs::exists(HostPath("app.cnt")), item.remains);
        EXPECT_EQ(files::FileExists("e:\\app.cnt"), item.remains);
    }
    // A lock in a missing folder cannot make its file and throws with the caller's path.
    ExpectError([] { files::FileLock lock("e:\\missing\\app.cnt"); },
                "Cannot lock file e:\\missing\\app.cnt");
}

// Sets both the access and modification times of the folder to secondsAgo before now; the ASSERT
// inside a void helper only ends the helper, so callers continue after a failure.
void SetFolderTime(const fs::path& folder, int secondsAgo) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{now.tv_sec - secondsAgo, 123456789},
                               {now.tv_sec - secondsAgo, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0) << folder;
}

// A destination folder, listed once for a case-insensitive lookup long after its last change.
class DestinationTest : public FilesTest {
protected:
    // Old.mp3 is written, the folder is backdated 60 seconds, and one missed lookup lists Out; the
    // count taken afterwards is the baseline NewListings measures from.
    void SetUp() override {
        FilesTest::SetUp();
        Write("Out/Old.mp3", "old");
        SetFolderTime(HostPath("Out"), 60);
        ASSERT_FALSE(files::FileExists("e:\\Out\\missing.mp3")); // lists Out
        listings = platform::Drives().ListingsMade();
    }
    // Counts listings made since SetUp, so a test can prove its lookups were answered from what
    // the layer already knew.
    std::uint64_t NewListings() const { return platform::Drives().ListingsMade() - listings; }
    static std::optional<std::string> Host(const std::string& path) {
        return platform::Drives().ToHostPath(path);
    }
    // Creates, writes and closes through the layer, the way that must keep Out's listing current
    // without listing it again.
    static void Create(const std::string& path) {
        files::OutputFile out(path);
        out.Write("new", 3);
        out.Close();
    }

    std::uint64_t listings = 0;
};

// Creates, case-changing renames, a rename over an existing file, truncation and delete all go
// through the layer; every later lookup must be right with zero new listings.
TEST_F(DestinationTest, ChangesThroughTheLayerNeedNoNewListing) {
    Create("e:\\Out\\New.mp3");
    EXPECT_TRUE(files::FileExists("e:\\Out\\NEW.MP3"));
    EXPECT_EQ(Host("e:\\Out\\new.mp3"), HostPath("Out/New.mp3"));

    ASSERT_TRUE(files::RenameFile("e:\\Out\\new.mp3", "e:\\Out\\Renamed.mp3"));
    EXPECT_FALSE(files::FileExists("e:\\Out\\NEW.mp3"));
    EXPECT_EQ(Host("e:\\Out\\renamed.MP3"), HostPath("Out/Renamed.mp3"));

    ASSERT_TRUE(files::RenameFile("e:\\Out\\RENAMED.mp3", "e:\\Out\\old.mp3"));
    EXPECT_FALSE(files::FileExists("e:\\Out\\renamed.mp3"));
    EXPECT_EQ(testsupport::ReadFile(HostPath("Out/Old.mp3")), "new");

    Create("e:\\Out\\OLD.mp3"); // truncates the file there
    EXPECT_EQ(Host("e:\\Out\\OLD.mp3"), HostPath("Out/Old.mp3"));
    ASSERT_TRUE(files::DeleteFile("e:\\Out\\oLD.mp3"));
    EXPECT_FALSE(files::FileExists("e:\\Out\\Old.MP3"));
    EXPECT_EQ(NewListings(), 0u);

    // Into another folder whose listing is current as well.
    Write("Other/Keep.mp3", "x");
    SetFolderTime(HostPath("Other"), 60);
    Create("e:\\Out\\Moving.mp3");
    // This missed lookup lists Other once, so afterOther includes that listing and the move into
    // Other must add none.
    ASSERT_FALSE(files::FileExists("e:\\Other\\moving.mp3"));
    const auto afterOther = NewListings();
    ASSERT_TRUE(files::RenameFile("e:\\Out\\moving.mp3", "e:\\Other\\Moved.mp3"));
    EXPECT_FALSE(files::FileExists("e:\\Out\\MOVING.mp3"));
    EXPECT_EQ(Host("e:\\Other\\moved.mp3"), HostPath("Other/Moved.mp3"));
    EXPECT_EQ(Host("e:\\Other\\keep.mp3"), HostPath("Other/Keep.mp3"));
    EXPECT_EQ(NewListings(), afterOther);
}

// Folders made and removed through the layer update the parent's listing too, so the lookups below
// also need no new listing.
TEST_F(DestinationTest, FoldersMadeAndRemovedThroughTheLayerNeedNoNewListing) {
    files::CreateFolders("e:\\Out\\Artist");
    EXPECT_TRUE(files::DirectoryExists("e:\\Out\\ARTIST"));
    EXPECT_EQ(Host("e:\\Out\\artist"), HostPath("Out/Artist"));
    EXPECT_EQ(NewListings(), 0u);

    ASSERT_TRUE(files::RemoveEmptyFolder("e:\\Out\\Artist"));
    EXPECT_FALSE(files::DirectoryExists("e:\\Out\\ARTIST"));
    EXPECT_TRUE(files::FileExists("e:\\Out\\OLD.mp3"));
    EXPECT_EQ(NewListings(), 0u);
}

// These changes bypass the layer; each is made at least 20 ms after the last so the folder's time
// has moved, and lookups must then see them.
TEST_F(DestinationTest, ChangesBehindTheLayersBackStillShow) {
    Create("e:\\Out\\Mine.mp3");
    // A folder's time moves with the kernel's clock, which ticks every few milliseconds:
    // somebody else's change shows in it from the next tick on.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ofstream(HostPath("Out/Theirs.mp3")) << "x";
    EXPECT_TRUE(files::FileExists("e:\\Out\\THEIRS.mp3"));
    EXPECT_EQ(Host("e:\\Out\\mine.mp3"), HostPath("Out/Mine.mp3"));

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fs::rename(HostPath("Out/Theirs.mp3"), HostPath("Out/Elsewhere.mp3"));
    EXPECT_FALSE(files::FileExists("e:\\Out\\theirs.mp3"));
    EXPECT_TRUE(files::FileExists("e:\\Out\\ELSEWHERE.mp3"));

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fs::remove(HostPath("Out/Old.mp3"));
    EXPECT_FALSE(files::FileExists("e:\\Out\\old.mp3"));
    // A change made meanwhile by somebody else is not hidden by the layer's next one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Another process's file appears just before the layer's own delete; the layer must not take
    // the folder's new time as being only its own change.
    std::ofstream(HostPath("Out/Late.mp3")) << "x";
    ASSERT_TRUE(files::DeleteFile("e:\\Out\\Mine.mp3"));
    EXPECT_TRUE(files::FileExists("e:\\Out\\LATE.mp3"));
    EXPECT_FALSE(files::FileExists("e:\\Out\\mine.mp3"));
}

TEST_F(DestinationTest, WritingManyFilesListsTheFolderAtMostTwice) {
    // As the copy worker does for each song: look for the name, write a temporary file, move
    // it into place.
    fs::create_directories(HostPath("Fresh"));
    // Fresh was made just now and not backdated, so its first listing counts as fresh only
    // briefly.
    const auto before = NewListings();
    // 300 rounds of a missed lookup, a temporary file and a rename into place, each checked with a
    // lookup in another letter case.
    for (int i = 0; i < 300; ++i) {
        const std::string name = "e:\\Fresh\\Song " + std::to_string(i) + ".mp3";
        ASSERT_FALSE(files::FileExists(name));
        const std::string temporary = "e:\\Fresh\\.Song " + std::to_string(i) + ".part";
        Create(temporary);
        ASSERT_TRUE(files::RenameFile(temporary, name));
        ASSERT_TRUE(files::FileExists("e:\\Fresh\\SONG " + std::to_string(i) + ".MP3"));
    }
    // The folder was made a moment ago, so its first listing serves one lookup only.
    EXPECT_LE(NewListings() - before, 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(HostPath("Fresh")), fs::directory_iterator()),
              300);
}

// A 64 KiB tmpfs on f:, so that a disk really fills up.
class FullDiskTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        auto folder = temp.Path() / "small";
        fs::create_directories(folder);
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs on " << folder << ": " << std::strerror(errno);
        mounted = folder;
        platform::Drives().Attach('f', folder.string());
    }
    // MNT_DETACH detaches the tmpfs even while something inside is still open; drives and hook are
    // dropped afterwards by the base TearDown.
    void TearDown() override {
        if (!mounted.empty())
            umount2(mounted.c_str(), MNT_DETACH);
        FilesTest::TearDown();
    }

    fs::path mounted;
};

// 100 writes of 3000 bytes total 300000 bytes, well past the 65536-byte disk, so the loop must end
// in a disk-full error.
TEST_F(FullDiskTest, FillingTheDiskIsADiskFullErrorThatKeepsWhatWasStored) {
    char block[3000]; // not a divisor of the disk's size, so one write stores part of a block
    std::memset(block, 'f', sizeof block);
    std::uint64_t stored = 0;
    {
        files::OutputFile out("f:\\big.mp3");
        ExpectDiskFull(
            [&] {
                for (int i = 0; i < 100; ++i)
                    stored += out.Write(block, sizeof block);
            },
            "Stream write error");
        out.Close();
    }
    EXPECT_GT(stored, 0u);
    // Some writes succeed and the total stays below the disk size, since tmpfs uses part of its
    // room for itself.
    EXPECT_LT(stored, 64u << 10);
    EXPECT_GE(fs::file_size(mounted / "big.mp3"), stored); // with the part of the last block

    // The kernel's copy finds the disk as full.
    files::DeleteFile("f:\\big.mp3");
    Write("source", std::string(100 << 10, 's'));
    files::InputFile input("e:\\source");
    files::OutputFile copy("f:\\copy.mp3");
    std::vector<char> buffer(16 << 10);
    ExpectDiskFull(
        [&] {
            while (copy.CopyFrom(input, buffer.size(), buffer.data()).read > 0) {
            }
        },
        "Stream write error");
}

// A disk with room for no more names: neither a file nor a folder can be made on it.
TEST_F(FullDiskTest, ADiskWithoutRoomForANameRefusesFilesAndFoldersAsFull) {
    const fs::path names = temp.Path() / "names";
    fs::create_directories(names);
    if (mount("tmpfs", names.c_str(), "tmpfs", 0, "size=64k,nr_inodes=3") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs on " << names << ": " << std::strerror(errno);
    // The destructor unmounts the second tmpfs when the test body returns, before TearDown resets
    // the drive table.
    struct Unmount {
        fs::path folder;
        ~Unmount() { umount2(folder.c_str(), MNT_DETACH); }
    } unmount{names};
    platform::Drives().Attach('g', names.string());
    // The root takes one name; fill the others.
    for (int i = 0;; ++i) {
        std::ofstream file(names / ("filler" + std::to_string(i)));
        if (!file || i > 10)
            break;
    }

    // Space is left but no name can be made, and both a file and a folder must still be reported
    // as a full disk.
    ExpectDiskFull([] { files::OutputFile out("g:\\song.mp3"); },
                   "Cannot create file g:\\song.mp3");
    ExpectDiskFull([] { files::CreateFolders("g:\\Artist"); }, "Cannot create folder g:\\Artist");
}

} // namespace
