// SPDX-License-Identifier: MIT
// Output files: only complete files appear, only regular files are replaced, and a name's bytes
// are the name used.
#include "core/OutputFile.h"
#include "tests/support/Fixtures.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Output::Existing;
using Output::OutputFile;

// A file that cannot be opened reads as an empty string, because the stream iterator starts at its
// end.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The text is written as raw bytes at offset 0 through the span `WriteAt` takes.
void Write(OutputFile& file, const std::string& text)
{
    file.WriteAt(0, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// The kind of Failure that `action` throws, or nothing when it throws none.
template <typename Action> std::optional<Failure::Kind> KindThrown(Action action)
{
    // Only a `Failure` is caught; any other exception leaves the helper and fails the test.
    try {
        action();
    } catch (const Failure& e) {
        return e.GetKind();
    }
    return std::nullopt;
}

class OutputFileTest : public ::testing::Test
{
protected:
    Fixtures::ScratchDir dir_;
};

// Every special target must be refused in both modes, by `Create` and by `CheckTarget`. The
// unchanged folder listing afterwards shows no leftover temporary file.
TEST_F(OutputFileTest, SpecialFilesAreRefusedAndLeftAlone)
{
    const std::string fifo = dir_.Path("fifo.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir_.Path("socket.png");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // `address` is zero-filled, so keeping the path strictly shorter than `sun_path` leaves room
    // for its terminating NUL.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A device is reached through a link, so that even a regression would only replace the link.
    const std::string device = dir_.Path("device.png");
    fs::create_symlink("/dev/null", device);
    const std::string folder = dir_.Path("folder.png");
    fs::create_directory(folder);
    const std::string dangling = dir_.Path("dangling.png");
    // The link points into a folder that does not exist, so following it leads nowhere.
    fs::create_symlink(dir_.Path("nowhere/x.png"), dangling);

    const auto before = Fixtures::FolderNames(dir_.Path(""));
    for (const std::string& path : {fifo, socketPath, device, folder, dangling}) {
        SCOPED_TRACE(path);
        for (Existing existing : {Existing::Replace, Existing::Refuse}) {
            EXPECT_THROW(OutputFile::Create(path, existing), Failure);
            EXPECT_THROW(Output::CheckTarget(path, existing), Failure);
        }
    }
    EXPECT_EQ(Fixtures::FolderNames(dir_.Path("")), before);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_socket(socketPath));
    EXPECT_EQ(fs::read_symlink(device), "/dev/null");
    ::close(sock);
}

TEST_F(OutputFileTest, TheTargetChangesOnlyOnCommit)
{
    const std::string path = dir_.Path("out.png");
    std::ofstream(path) << "earlier";
    {
        OutputFile file = OutputFile::Create(path, Existing::Replace);
        Write(file, "half");
        // Writing goes somewhere other than the target, which keeps its old text until `Commit`.
        EXPECT_EQ(Read(path), "earlier");
        // Dropped without Commit, as when an error unwinds: the target stays, no file is left.
    }
    EXPECT_EQ(Read(path), "earlier");
    // A listing holding only "out.png" shows that the dropped output left no partial file behind.
    EXPECT_EQ(Fixtures::FolderNames(dir_.Path("")), std::vector<std::string>{"out.png"});

    OutputFile file = OutputFile::Create(path, Existing::Replace);
    Write(file, "new");
    file.Commit();
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(Fixtures::FolderNames(dir_.Path("")), std::vector<std::string>{"out.png"});
}

TEST_F(OutputFileTest, AnExistingFileIsKeptUnlessReplacing)
{
    const std::string path = dir_.Path("out.qnm");
    std::ofstream(path) << "earlier";
    EXPECT_EQ(KindThrown([&] { OutputFile::Create(path, Existing::Refuse); }),
              Failure::Kind::Exists);

    // A file that appears while the output is written is not replaced either.
    const std::string late = dir_.Path("late.qnm");
    OutputFile file = OutputFile::Create(late, Existing::Refuse);
    Write(file, "mine");
    // Another writer creates the file after `Create` has checked for it. `Commit` under
    // `Existing::Refuse` must still fail with `Exists` and keep that writer's text.
    std::ofstream(late) << "theirs";
    EXPECT_EQ(KindThrown([&] { file.Commit(); }), Failure::Kind::Exists);
    EXPECT_EQ(Read(late), "theirs");
    EXPECT_EQ(Fixtures::FolderNames(dir_.Path("")),
              (std::vector<std::string>{"late.qnm", "out.qnm"}));
}

TEST_F(OutputFileTest, NamesAreBytesAndLinksStay)
{
    // The byte 0xff is not valid UTF-8, so the name must pass through as bytes without any
    // conversion.
    const std::string odd = dir_.Path("") + "/o\xff.png"; // not UTF-8
    OutputFile file = OutputFile::Create(odd, Existing::Refuse);
    Write(file, "png");
    file.Commit();
    EXPECT_EQ(Fixtures::FolderNames(dir_.Path("")), std::vector<std::string>{"o\xff.png"});

    // Writing through a link writes the file it names; the link stays a link.
    const std::string link = dir_.Path("link.png");
    // The link's target is relative, so it resolves to the odd-named file in the same folder.
    fs::create_symlink("o\xff.png", link);
    OutputFile through = OutputFile::Create(link, Existing::Replace);
    Write(through, "new");
    through.Commit();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(odd), "new");
}

TEST_F(OutputFileTest, NewFilesGetTheUsualPermissionsAndReplacedOnesKeepTheirs)
{
    // `umask` returns the previous mask, which is put back at the end. With 022 set, a new file is
    // expected to get 0644.
    const mode_t mask = ::umask(022);
    const std::string fresh = dir_.Path("fresh.png");
    OutputFile a = OutputFile::Create(fresh, Existing::Refuse);
    a.Commit();
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0644));

    const std::string kept = dir_.Path("kept.png");
    std::ofstream(kept) << "x";
    fs::permissions(kept, fs::perms(0600));
    // Replacing a file keeps its own 0600 instead of applying the umask-based 0644.
    OutputFile b = OutputFile::Create(kept, Existing::Replace);
    b.Commit();
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms(0600));
    ::umask(mask);
}

} // namespace
