#pragma once
// Rewriting a file so that a failed write never loses the old one, and reading a
// small file whole with a clear answer on why it could not be read.

#include <cstddef>
#include <string>

namespace orvi {

// Writes text to a temporary file beside path, syncs it and renames it over path.
// A symbolic link is followed: its final target is replaced and the link stays.
// The rewritten file keeps the permissions (and, where allowed, the owner) of the
// one it replaces. A file the user may not write, or something other than a
// regular file at path, is refused. On any failure the temporary file is removed,
// the old file stays as it was and false is returned. Temporary files of the same
// target left by a writer that is gone (a program killed while saving) are
// removed first.
bool ReplaceFileContents(const std::string& path, const std::string& text);

// The final target of path when it is a symbolic link (chains followed, relative
// targets taken from the link's folder); path itself otherwise.
std::string ResolveLinks(const std::string& path);

struct FileReadResult {
    enum class Status {
        Read,        // text holds the whole file
        Missing,     // nothing at path (or an empty path)
        Unreadable,  // there is something, but it could not be read whole; see reason
    };
    Status status = Status::Missing;
    std::string text;
    std::string reason;  // why it is unreadable, for the user
};

// Reads the regular file at path whole. Anything else at path (a folder, a device,
// a pipe), a file larger than maxBytes, a file that cannot be opened and a read
// error all give Unreadable with a reason; only a path where nothing exists gives
// Missing. Never blocks on a pipe or device.
FileReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes);

}  // namespace orvi
