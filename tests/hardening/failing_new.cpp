// failing_new.cpp — replaces the array forms of new and delete for the whole test program; all of
// them go to malloc and free so that every pairing stays consistent.
#include "tests/hardening/failing_new.h"

#include <cstdlib>
#include <new>

namespace failing_new {
namespace {
bool g_armed = false;
int g_failAt = 0;
int g_seen = 0;
}  // namespace

void Arm(int failAt) {
    g_armed = true;
    g_failAt = failAt;
    g_seen = 0;
}

void Disarm() { g_armed = false; }

int Seen() { return g_seen; }

}  // namespace failing_new

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    using namespace failing_new;
    if (g_armed && ++g_seen == g_failAt) return nullptr;
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
