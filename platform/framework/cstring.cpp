// cstring.cpp — CString and CStringList; loading from the string table is the platform's.
#include "platform/framework/cstring.h"

#include <cstring>

#include "platform/framework/resource_loader.h"
#include "platform/framework/resource_module.h"

// Keeps a string's bytes in one std::string and a list's strings in a vector, so copying and
// freeing are left to the library. The concatenation operators copy the left operand and append
// through +=, and a null C string counts as empty throughout. List positions are indices dressed
// as pointers, which stay usable when AddTail reallocates the vector, though references from
// GetNext do not.
BOOL CString::LoadString(UINT id) {
    std::string text;
    bool found = false;
    if (const framework::ResourceModule* module = framework::StringOverrideForTests()) {
        const framework::StringResource* resource = framework::FindStringResource(*module, id);
        found = resource != nullptr;
        if (found) text = resource->text;
    } else {
        found = framework::LoadResourceString(id, &text);
    }
    // A failed load also clears whatever text the string held before.
    m_text = found ? text : std::string();
    return found ? TRUE : FALSE;
}

char* CString::GetBuffer(int minLength) {
    // Only grows: existing text stays, the added bytes are NULs, and GetLength counts them until
    // ReleaseBuffer trims the string.
    if (minLength > GetLength()) m_text.resize(static_cast<size_t>(minLength));
    return &m_text[0];
}

void CString::ReleaseBuffer(int length) {
    if (length < 0) length = static_cast<int>(std::strlen(m_text.c_str()));
    m_text.resize(static_cast<size_t>(length));
}

CString& CString::operator=(const char* text) {
    m_text = text != nullptr ? text : "";
    return *this;
}

CString& CString::operator+=(const CString& other) {
    m_text += other.m_text;
    return *this;
}

CString& CString::operator+=(const char* text) {
    if (text != nullptr) m_text += text;
    return *this;
}

CString& CString::operator+=(char ch) {
    m_text += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b) {
    CString out(a);
    out += b;
    return out;
}

CString operator+(const CString& a, const char* b) {
    CString out(a);
    out += b;
    return out;
}

CString operator+(const char* a, const CString& b) {
    CString out(a);
    out += b;
    return out;
}

bool operator==(const CString& a, const char* b) { return a.m_text == (b != nullptr ? b : ""); }
bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }

CStringList::CStringList(int blockSize) { m_items.reserve(blockSize > 0 ? static_cast<size_t>(blockSize) : 0); }

POSITION CStringList::AddTail(const char* text) {
    m_items.emplace_back(text);
    return reinterpret_cast<POSITION>(static_cast<uintptr_t>(m_items.size()));
}

POSITION CStringList::GetHeadPosition() const {
    return m_items.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

CString& CStringList::GetNext(POSITION& position) {
    size_t index = reinterpret_cast<uintptr_t>(position) - 1;
    // With three items, position 2 gives index 1 and moves on to 3; position 3 gives index 2 and
    // becomes null. A null position must not be passed in, since index would wrap around.
    position = index + 1 < m_items.size() ? reinterpret_cast<POSITION>(static_cast<uintptr_t>(index + 2)) : nullptr;
    return m_items[index];
}

const CString& CStringList::GetNext(POSITION& position) const {
    return const_cast<CStringList*>(this)->GetNext(position);
}
