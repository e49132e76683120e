// cstring.h — CString, an 8-bit string in the ANSI code page, and CStringList, an ordered list of
// them walked by position.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/win_types.h"

class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text != nullptr ? text : "") {}  // NOLINT: converts like the original
    CString(const char* text, int length) : m_text(text, static_cast<size_t>(length)) {}

    // Loads string id of the program's string table; FALSE (and empty) when there is none.
    BOOL LoadString(UINT id);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    operator const char*() const { return m_text.c_str(); }
    char operator[](int index) const { return m_text[static_cast<size_t>(index)]; }

    // A writable buffer of at least minLength bytes plus the NUL; ReleaseBuffer ends the writing
    // (length -1: up to the first NUL).
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int length = -1);

    CString& operator=(const char* text);
    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend bool operator==(const CString& a, const char* b);
    friend bool operator==(const CString& a, const CString& b);

private:
    std::string m_text;
};

typedef void* POSITION;

class CStringList {
public:
    explicit CStringList(int blockSize = 10);

    POSITION AddTail(const char* text);
    POSITION GetHeadPosition() const;
    // The string at position, moving position on to the next one (null after the tail).
    CString& GetNext(POSITION& position);
    const CString& GetNext(POSITION& position) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    BOOL IsEmpty() const { return m_items.empty(); }
    void RemoveAll() { m_items.clear(); }

private:
    // Positions are 1-based indices, so that null stays free to mean "past the tail".
    std::vector<CString> m_items;
};
