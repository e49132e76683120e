// cfile.h — CFile, just enough to create or truncate a file the way the clean-up probes it.
#pragma once

#include "platform/framework/win_types.h"

class CFileException;

class CFile {
public:
    enum OpenFlags : UINT { modeRead = 0x0000, modeCreate = 0x1000 };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // path: Windows form. With modeCreate: creates the file or truncates it to length zero. FALSE
    // when it cannot be opened, which includes the file being held by another process (a running
    // program, a loaded library, a file opened without sharing).
    BOOL Open(LPCSTR path, UINT openFlags, CFileException* error = nullptr);
    void Close();

private:
    intptr_t m_handle = -1;
};
