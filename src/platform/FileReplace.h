#pragma once
// Rewriting a file so that a failed write never loses the old one.

#include <string>

namespace orvi {

// Writes text to a temporary file beside path, syncs it and renames it over path.
// A rewritten file keeps the permissions of the one it replaces. On any failure
// the temporary file is removed, the old file stays as it was and false is returned.
bool ReplaceFileContents(const std::string& path, const std::string& text);

}  // namespace orvi
