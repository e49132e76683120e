// file_win32.cpp — CFile over CreateFileA. The opening asks for writing, so that a running program,
// a loaded library or a file open without sharing refuses it.
#include "platform/framework/cfile.h"

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCSTR path, UINT openFlags, CFileException*) {
    Close();
    DWORD disposition = (openFlags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
    HANDLE file = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    m_handle = reinterpret_cast<intptr_t>(file);
    return TRUE;
}

void CFile::Close() {
    if (m_handle != -1) ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = -1;
}
