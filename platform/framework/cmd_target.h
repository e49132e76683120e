// cmd_target.h — the message map: a static table per class that names the handler of each message,
// chained to the table of the base class, so a class handles only what it lists.
#pragma once

#include "platform/framework/win_types.h"

class CCmdTarget;
typedef void (CCmdTarget::*AFX_PMSG)();

struct AFX_MSGMAP_ENTRY {
    UINT message;  // 0 ends a table
    AFX_PMSG handler;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* baseMap;  // null for the root
    const AFX_MSGMAP_ENTRY* entries;
};

class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // The handler that this object's map, or a base map, lists for message; null when none does.
    AFX_PMSG FindMessageHandler(UINT message) const;

protected:
    virtual const AFX_MSGMAP* GetMessageMap() const;
    static const AFX_MSGMAP* GetThisMessageMap();
};

#define DECLARE_MESSAGE_MAP()                            \
protected:                                               \
    static const AFX_MSGMAP* GetThisMessageMap();        \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
        typedef theClass ThisClass;                                                   \
        typedef baseClass TheBaseClass;                                               \
        static_assert(sizeof(ThisClass) > 0, "a map with no entries names its class"); \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define ON_WM_PAINT() {WM_PAINT, static_cast<AFX_PMSG>(&ThisClass::OnPaint)},

#define END_MESSAGE_MAP()                                                          \
    {0, nullptr}                                                                   \
    };                                                                             \
    static const AFX_MSGMAP messageMap = {TheBaseClass::GetThisMessageMap(), entries}; \
    return &messageMap;                                                            \
    }
