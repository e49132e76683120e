// table_memory.h — large tables read and written at random over many megabytes (the encoder's match
// finder's). Where the system can back them with large pages it is asked to: with small pages nearly
// every access missed the address cache as well as the data caches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// Hands the table back to the thread that frees it, for its next finder.
struct TableFree {
    size_t count = 0;
    void operator()(uint32_t* table) const;
};

using Table = std::unique_ptr<uint32_t[], TableFree>;

// count entries, zeroed when zeroed is set; else holding whatever an earlier finder of this thread
// left, so only for tables whose entries are written before they are read.
Table AllocateTable(size_t count, bool zeroed);

}  // namespace platform
