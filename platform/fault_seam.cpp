// fault_seam.cpp — counters behind the test-only fault plan.
#include "platform/fault_seam.h"

#include <atomic>

namespace fault {
namespace {

// Readers on several threads pass through these calls at once: the counters are atomic, and the
// plan is read only while armed, which a test does on one thread.
Plan g_plan;
std::atomic<int> g_allocations{0}, g_reads{0}, g_writes{0}, g_creates{0};
std::atomic<bool> g_armed{false};
MessageBoxSink g_sink = nullptr;

}  // namespace

void Arm(const Plan& plan) {
    g_plan = plan;
    g_allocations = g_reads = g_writes = g_creates = 0;
    g_armed = true;
}

void Disarm() {
    g_plan = Plan{};
    g_armed = false;
}

Counts Seen() {
    Counts counts;
    counts.allocations = g_allocations;
    counts.reads = g_reads;
    counts.writes = g_writes;
    counts.creates = g_creates;
    return counts;
}

void SetMessageBoxSink(MessageBoxSink sink) { g_sink = sink; }
MessageBoxSink CurrentMessageBoxSink() { return g_sink; }

bool ShouldFailAllocation() {
    int n = ++g_allocations;
    return g_armed && g_plan.failAllocationAt > 0 && n >= g_plan.failAllocationAt &&
           n < g_plan.failAllocationAt + g_plan.failAllocationCount;
}

bool ShouldFailRead() {
    int n = ++g_reads;
    return g_armed && n == g_plan.failReadAt;
}

bool ShouldCutWrite(long* bytes) {
    int n = ++g_writes;
    if (!g_armed || n != g_plan.shortWriteAt) return false;
    *bytes = g_plan.shortWriteBytes;
    return true;
}

bool ShouldFailCreate() {
    int n = ++g_creates;
    return g_armed && n == g_plan.failCreateAt;
}

void BeforeRemove(const char* path) {
    if (g_armed && g_plan.beforeRemove != nullptr) g_plan.beforeRemove(path);
}

bool ShouldActWithoutInformationByHandle() { return g_armed && g_plan.withoutInformationByHandle; }

}  // namespace fault
