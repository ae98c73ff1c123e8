#pragma once

// The user's files on disk: the save through a unique temporary and a rename, the temporaries
// an interrupted save leaves behind, links to a file kept elsewhere and the copies of refused
// files.

#include <cstdint>
#include <string>

// How many copies of refused files are kept beside the file: "<name>.bad", "<name>.bad.1" ...
constexpr int kKeptCopies = 5;

// "PATH: the system's text for the error", the reason a save failed.
std::string SystemReason(const std::string& path, int error);

// Creates the folders above the file `path` that are missing, with mode 0700. 0, or -1 with the
// folder and the system's reason in `error`.
int CreateParentFolders(const std::string& path, std::string& error);

// The file a path names in the end: the path itself, or where its chain of symbolic links leads
// (a relative link read from the link's folder). The end need not exist. False (errno set) for a
// loop of links or a link that cannot be read.
bool ResolveLinks(const std::string& path, std::string& target);

// Writes the bytes to a new temporary beside `target` (created exclusively, never through a
// link, with the old file's permissions when there is one), syncs it and renames it over
// `target`, so the old file is replaced only by a complete new one. 0, or -1 with the path and
// the system's reason in `error`.
int WriteReplacing(const std::string& target, const uint8_t* bytes, uint64_t count,
                   std::string& error);

// Removes the temporaries of either name that an interrupted save left beside `target`: regular
// files and links (a link itself, never what it points to).
void RemoveStaleTemporaries(const std::string& target);

// The name of a refused file's copy: "<path>.bad" for copy 0, "<path>.bad.<copy>" after it.
std::string KeptCopyName(const std::string& path, int copy);

// Moves a refused file to the first free name of "<path>.bad", "<path>.bad.1" ... An existing
// copy is never replaced: 0 with the new name in `kept`, or -1 with the file left in place
// (errno EEXIST when every name is taken).
int KeepRefusedFile(const std::string& path, std::string& kept);
