// volume_check.h — an archive's volumes looked at before the reader opens them. Opening a FIFO for
// reading waits for a writer, so a FIFO given as the archive, or lying where a later volume is
// looked for, would hang qarc; devices and directories are no volumes either.
#pragma once

#include <string>

namespace qarc {

// True when path is a regular file that can be opened for reading, found out without blocking;
// else false with *reason (the system's words, or what kind of file it is).
bool IsReadableRegularFile(const std::string& path, std::string* reason);

// The first volume and each later one present beside it, in order, until the first number that is
// missing. False with the path that is not a regular file and *reason.
bool CheckVolumes(const std::string& archivePath, std::string* refusedPath, std::string* reason);

}  // namespace qarc
