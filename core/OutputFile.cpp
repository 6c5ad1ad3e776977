// SPDX-License-Identifier: MIT
#include "core/OutputFile.h"

#include "core/FullIo.h"
#include "core/PartialFiles.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Output {
namespace {

Failure ExistsAlready(const std::string& path)
{
    return Failure(path, "exists already", Failure::Kind::Exists);
}

std::string Reason(int error)
{
    return WriteErrorText(error);
}

// Gives the unnamed file `fd` the name `to`; fails with EEXIST when `to` exists.
bool LinkUnnamed(int fd, const std::string& to)
{
    if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) {
        return true;
    }
    if (errno != ENOENT && errno != EPERM) {
        return false; // AT_EMPTY_PATH needs a capability; /proc does the same without
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A new hidden name in `folder` for a partial file: short, so that a target name near the length
// limit still gets one, and random, so that it is no other file's.
std::string HiddenName(const std::string& folder)
{
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string name = folder + "/.qnm-partial-";
    for (int i = 0; i < 12; ++i) {
        name += kLetters[pick(random)];
    }
    return name;
}

struct HiddenFile
{
    std::string name;
    int slot = -1; // PartialFiles' slot
};

// Gives `create` a new hidden name in `folder` to create a file under; the name is remembered
// for a signal handler before the file exists, so that no moment leaves it unknown.
// `create` returns false with errno set, EEXIST when the name is taken.
template <typename Create>
HiddenFile CreateHidden(const std::string& folder, const std::string& path, Create create)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        HiddenFile file{HiddenName(folder)};
        file.slot = PartialFiles::Remember(file.name);
        if (create(file.name)) {
            return file;
        }
        const int error = errno;
        PartialFiles::Forget(file.slot);
        if (error != EEXIST) {
            throw Failure(path, "cannot create a file in its folder: " + Reason(error));
        }
    }
    throw Failure(path, "cannot name a temporary file in its folder");
}

void (*g_stepHook)(const char*) = nullptr;

void Step(const char* step)
{
    if (g_stepHook != nullptr) {
        g_stepHook(step);
    }
}

// What a non-regular file is, for the refusal.
const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "not a regular file";
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a rename must go so that a symbolic link keeps pointing at the written file. Throws for
// a link to nothing: following it would create a file elsewhere under another name.
std::string ResolveTarget(const std::string& path)
{
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        throw Failure(path, errno == ELOOP    ? "a loop of symbolic links"
                            : errno == ENOENT ? "a symbolic link to a missing file"
                                              : Reason(errno));
    }
    return resolved;
}

// The permissions a new file gets from open(): 0666 less the umask.
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Checks the file at `target` (after links). Returns its permissions when it exists, 0 when not.
mode_t CheckExisting(const std::string& path, const std::string& target, Existing existing)
{
    struct stat info
    {
    };
    if (::stat(target.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return 0;
        }
        throw Failure(path, Reason(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw Failure(path, std::string(KindOf(info.st_mode)) + ", not a regular file: left alone");
    }
    if (existing == Existing::Refuse) {
        throw ExistsAlready(path);
    }
    return info.st_mode & 07777;
}

// Renames without replacing anything, atomically where the file system allows.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    return false;
}

} // namespace

std::string WriteErrorText(int error)
{
    if (error == EFBIG) {
        // SIGXFSZ is ignored, so a write past `ulimit -f` or the file system's largest file
        // comes back as this error instead of killing the process.
        return "the file would be larger than this process or file system may write";
    }
    return std::strerror(error);
}

void SetStepHook(void (*hook)(const char* step))
{
    g_stepHook = hook;
}

void CheckTarget(const std::string& path, Existing existing)
{
    CheckExisting(path, ResolveTarget(path), existing);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)), target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})), slot_(std::exchange(other.slot_, -1)),
      fd_(std::exchange(other.fd_, -1)), unnamed_(std::exchange(other.unnamed_, false)),
      existing_(other.existing_)
{
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept
{
    if (this != &other) {
        Discard();
        path_ = std::move(other.path_);
        target_ = std::move(other.target_);
        temp_ = std::exchange(other.temp_, {});
        slot_ = std::exchange(other.slot_, -1);
        fd_ = std::exchange(other.fd_, -1);
        unnamed_ = std::exchange(other.unnamed_, false);
        existing_ = other.existing_;
    }
    return *this;
}

OutputFile OutputFile::Create(const std::string& path, Existing existing)
{
    if (path.empty()) {
        throw Failure(path, "an empty name");
    }
    OutputFile file;
    file.path_ = path;
    file.target_ = ResolveTarget(path);
    file.existing_ = existing;
    const mode_t existingMode = CheckExisting(path, file.target_, existing);
    // An unnamed file in the target's folder: nothing is visible under any name until Commit,
    // and a killed process leaves nothing behind. Where the file system has no unnamed files, a
    // hidden temporary name, with a short fixed pattern so that a target name near the length
    // limit still gets one.
    int fd = ::open(FolderOf(file.target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        file.unnamed_ = true;
    } else {
        HiddenFile hidden =
            CreateHidden(FolderOf(file.target_), path, [&fd](const std::string& name) {
                fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                return fd >= 0;
            });
        file.temp_ = std::move(hidden.name);
        file.slot_ = hidden.slot;
    }
    file.fd_ = fd;
    if (::fchmod(fd, existingMode != 0 ? existingMode : NewFileMode()) != 0) {
        throw Failure(path, Reason(errno));
    }
    return file;
}

std::string OutputFile::Folder() const
{
    return FolderOf(target_);
}

void OutputFile::WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes) const
{
    if (const int error = FullIo::WriteAt(fd_, offset, bytes); error != 0) {
        throw Failure(path_, Reason(error));
    }
}

void OutputFile::Close()
{
    if (unnamed_) {
        return; // closing would lose it
    }
    if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
        throw Failure(path_, Reason(errno));
    }
}

void OutputFile::Commit()
{
    try {
        Close();
        // The target may have changed since Create: check again just before replacing it.
        CheckExisting(path_, target_, existing_);
        if (unnamed_) {
            CommitUnnamed();
            return;
        }
        Step("renaming");
        const bool renamed = existing_ == Existing::Refuse
                                 ? RenameNoReplace(temp_, target_)
                                 : ::rename(temp_.c_str(), target_.c_str()) == 0;
        if (!renamed && errno == EEXIST) {
            throw ExistsAlready(path_);
        }
        if (!renamed) {
            throw Failure(path_, Reason(errno));
        }
        Renamed();
    } catch (...) {
        Discard();
        throw;
    }
}

void OutputFile::CommitUnnamed()
{
    if (existing_ == Existing::Refuse) {
        if (!LinkUnnamed(fd_, target_)) {
            if (errno == EEXIST) {
                throw ExistsAlready(path_);
            }
            throw Failure(path_, Reason(errno));
        }
    } else {
        // A link cannot replace a file: the complete file gets a hidden name first, and the
        // rename over the target is atomic.
        HiddenFile hidden = CreateHidden(FolderOf(target_), path_, [this](const std::string& name) {
            return LinkUnnamed(fd_, name);
        });
        temp_ = std::move(hidden.name);
        slot_ = hidden.slot;
        Step("renaming");
        if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            throw Failure(path_, Reason(errno));
        }
        Renamed();
    }
    ::close(std::exchange(fd_, -1));
    unnamed_ = false;
}

void OutputFile::Renamed() noexcept
{
    temp_.clear();
    PartialFiles::Forget(std::exchange(slot_, -1));
}

void OutputFile::Discard() noexcept
{
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1)); // an unnamed file is gone with it
    }
    unnamed_ = false;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    // Only once the file is gone: a signal until then still finds it.
    PartialFiles::Forget(std::exchange(slot_, -1));
}

} // namespace Output
