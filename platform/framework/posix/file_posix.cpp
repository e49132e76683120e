// file_posix.cpp — CFile here. Nothing stops truncating a file that another process uses, so the
// refusal Windows would give is made from what the processes hold.
#include <fcntl.h>
#include <unistd.h>

#include "platform/framework/cfile.h"
#include "platform/system.h"

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCSTR path, UINT openFlags, CFileException*) {
    Close();
    char native[4096];
    if (path == nullptr || !platform::ToNativePath(path, native, sizeof native)) return FALSE;
    if (platform::IsFileInUse(path)) return FALSE;
    int flags = O_RDONLY | O_CLOEXEC;
    // A link at the name is not followed: what it points at is not the file asked for.
    if (openFlags & modeCreate) flags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW;
    int fd = open(native, flags, 0644);
    if (fd < 0) return FALSE;
    m_handle = fd;
    return TRUE;
}

void CFile::Close() {
    if (m_handle >= 0) close(static_cast<int>(m_handle));
    m_handle = -1;
}
