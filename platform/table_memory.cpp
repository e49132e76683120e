// table_memory.cpp — large-page backed tables where the system offers them, plain memory elsewhere,
// kept by each thread for its next match finder.
#include "platform/table_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace platform {

namespace {

constexpr size_t kLargePage = size_t(1) << 21;
// Each segment's finder would otherwise take fresh memory from the system, and have the system
// clear it, for every quarter megabyte parsed. Only where thread-local objects are destroyed
// reliably at a thread's end: the 32-bit MinGW runtime freed garbage there under Wine (a worker's
// exit crashed in free), so Windows takes fresh tables for each finder.
#if defined(__linux__)
#define QUILLON_KEEP_TABLES 1
#else
#define QUILLON_KEEP_TABLES 0
#endif

#if QUILLON_KEEP_TABLES
// A finder holds six tables; a thread keeps as many for the next one.
constexpr size_t kKeptTables = 6;

struct Block {
    uint32_t* table;
    size_t count;
};

struct KeptTables {
    std::vector<Block> blocks;
    ~KeptTables() {
        for (const Block& block : blocks) std::free(block.table);
    }
};

thread_local KeptTables kept;
#endif

uint32_t* NewTable(size_t count) {
    size_t bytes = count * sizeof(uint32_t);
    void* memory = nullptr;
#ifdef __linux__
    if (bytes >= kLargePage) {
        size_t rounded = (bytes + kLargePage - 1) & ~(kLargePage - 1);
        memory = std::aligned_alloc(kLargePage, rounded);
        if (memory != nullptr) madvise(memory, rounded, MADV_HUGEPAGE);
    }
#endif
    if (memory == nullptr) memory = std::malloc(bytes);
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<uint32_t*>(memory);
}

}  // namespace

void TableFree::operator()(uint32_t* table) const {
#if QUILLON_KEEP_TABLES
    if (kept.blocks.size() < kKeptTables) {
        kept.blocks.push_back({table, count});
        return;
    }
#endif
    std::free(table);
}

Table AllocateTable(size_t count, bool zeroed) {
    uint32_t* table = nullptr;
#if QUILLON_KEEP_TABLES
    for (size_t i = 0; i < kept.blocks.size(); ++i) {
        if (kept.blocks[i].count != count) continue;
        table = kept.blocks[i].table;
        kept.blocks.erase(kept.blocks.begin() + std::ptrdiff_t(i));
        break;
    }
#endif
    if (table == nullptr) table = NewTable(count);
    if (zeroed) std::memset(table, 0, count * sizeof(uint32_t));
    return Table(table, TableFree{count});
}

}  // namespace platform
