#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/RegularFile.h"

namespace zorvan::platform {

// Whether the text can name a file or folder of the library's own: one path component of letters,
// digits, '.', '_' and '-', not hidden (no leading '.'), of at most maxLength bytes.
bool isSafeFileName(std::string_view name, std::size_t maxLength);

// Creates the directory and its missing parents, new ones readable by the user only (0700).
// Answers whether the directory exists afterwards.
bool createPrivateDirectories(const std::string& path);

// The whole content of a regular file, or none when it is missing, unreadable, of another kind (a
// FIFO, a device: refused without waiting) or larger than maxBytes; *error (when given) then says
// why, and stays empty when the file does not exist. Links are refused unless `links` says so.
std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes,
                                           std::string* error = nullptr, Links links = Links::refuse);

// Replaces the file so that a reader sees either the old content or the new one, never a mix,
// and the new content survives a crash once this answers true: a temporary file readable by the
// user only is written and flushed, renamed over the target, and the directory is flushed.
// The temporary is unnamed while it is written (where the file system allows), so a process
// killed meanwhile leaves nothing behind; it is named only for the rename, as
// ".<file name>.tmp-XXXXXX", and held under an exclusive lock by its writer until then.
bool replaceFileAtomically(const std::string& path, const std::string& content, std::string* error = nullptr);

// Whether the name is one that replaceFileAtomically gives its temporaries.
bool isTemporaryFileName(std::string_view name);

// Removes the temporaries of replaceFileAtomically that a killed writer left in the directory:
// those that no writer holds (a writer in another process keeps its own). Answers how many went.
std::size_t removeStaleTemporaries(const std::string& directory);
// The same in the directory open on the descriptor (an OwnFolder's), reached only through it.
std::size_t removeStaleTemporariesAt(int directoryFd);

// Writes every byte to the descriptor, going on after interruptions; false on an error. A pipe
// without a reader or the process's file-size limit fails the write (EPIPE, EFBIG) and raises no
// signal (WriteSignalGuard.h).
bool writeAll(int fd, std::string_view content);

// Removes the file and flushes its directory; a missing file counts as removed.
bool removeFileDurably(const std::string& path, std::string* error = nullptr);

// The directory of the running program (from /proc/self/exe), or none.
std::optional<std::string> executableDirectory();

}  // namespace zorvan::platform
