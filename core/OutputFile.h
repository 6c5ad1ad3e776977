// SPDX-License-Identifier: MIT
// Writing an output file so that it appears only complete. The data goes to an unnamed file in
// the target's folder (O_TMPFILE), which is linked to the target's name when everything is
// written; a failure, an interruption or a killed process leaves nothing behind and the target
// as it was. A file system without unnamed files gets a hidden temporary file instead, renamed
// over the target at the end.
//
// A process that ends on a signal may remove the hidden files still named with
// PartialFiles::RemoveAll (core/PartialFiles.h).
//
// Only a regular file (or no file) is ever replaced: a FIFO, a device, a socket or a directory
// given as the output is refused untouched, so `/dev/full` or a named pipe never becomes an
// image. Names are bytes: the path is used exactly as given, never re-encoded.
#pragma once

#include "core/Failure.h"

#include <cstdint>
#include <span>
#include <string>

namespace Output {

enum class Existing { Replace, Refuse };

// The reason a write failed with `error` (errno), as the user reads it.
std::string WriteErrorText(int error);

// Throws Failure unless `path` names no file or a regular file (symbolic links followed); with
// Existing::Refuse, throws Failure of kind Exists when it names any file.
void CheckTarget(const std::string& path, Existing existing);

// Calls `hook` with the name of each step of a commit where a signal may fall ("renaming": a
// hidden name is about to be renamed over the target), so that tests can deliver one there.
void SetStepHook(void (*hook)(const char* step));

class OutputFile
{
public:
    // Checks the target as CheckTarget does and creates the temporary file next to it. Throws.
    static OutputFile Create(const std::string& path, Existing existing);

    OutputFile() = default;
    ~OutputFile() { Discard(); }
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The target's path as given.
    const std::string& Path() const { return path_; }
    // The folder the temporary file is in (the target's), for more scratch files on the same disk.
    std::string Folder() const;
    // The open temporary file, for libraries that write through a descriptor; -1 once closed.
    int Descriptor() const { return fd_; }

    // Writes all of `bytes` at `offset` of the temporary file. Throws Failure.
    void WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes) const;
    // Closes a named temporary file but keeps it for Commit; an unnamed one stays open, as
    // closing it would lose it. Throws Failure when the close reports a failed write.
    void Close();
    // Closes the file if open, checks the target again and renames the temporary file over it.
    // Throws Failure (the temporary file is then removed).
    void Commit();
    // Removes the temporary file unless committed. Never throws.
    void Discard() noexcept;

private:
    void CommitUnnamed();
    // The hidden name is the target's now.
    void Renamed() noexcept;

    std::string path_;   // what the caller named
    std::string target_; // where the rename goes: path_, or the file a symbolic link names
    std::string temp_;   // the named temporary file; empty when unnamed, committed or discarded
    int slot_ = -1;      // temp_'s in PartialFiles
    int fd_ = -1;
    bool unnamed_ = false; // fd_ is an O_TMPFILE file
    Existing existing_ = Existing::Refuse;
};

} // namespace Output
