// cmd_target.cpp — the root message map and the walk along a chain of maps.
#include "platform/framework/cmd_target.h"

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, entries};
    return &messageMap;
}

AFX_PMSG CCmdTarget::FindMessageHandler(UINT message) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr; map = map->baseMap)
        for (const AFX_MSGMAP_ENTRY* entry = map->entries; entry->message != 0; ++entry)
            if (entry->message == message) return entry->handler;
    return nullptr;
}
