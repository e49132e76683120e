// fault_seam.cpp — counters behind the test-only fault plan.
#include "platform/fault_seam.h"

namespace fault {
namespace {

Plan g_plan;
Counts g_counts;
bool g_armed = false;
MessageBoxSink g_sink = nullptr;

}  // namespace

void Arm(const Plan& plan) {
    g_plan = plan;
    g_counts = Counts{};
    g_armed = true;
}

void Disarm() {
    g_plan = Plan{};
    g_armed = false;
}

Counts Seen() { return g_counts; }

void SetMessageBoxSink(MessageBoxSink sink) { g_sink = sink; }
MessageBoxSink CurrentMessageBoxSink() { return g_sink; }

bool ShouldFailAllocation() {
    int n = ++g_counts.allocations;
    return g_armed && g_plan.failAllocationAt > 0 && n >= g_plan.failAllocationAt &&
           n < g_plan.failAllocationAt + g_plan.failAllocationCount;
}

bool ShouldFailRead() {
    int n = ++g_counts.reads;
    return g_armed && n == g_plan.failReadAt;
}

bool ShouldCutWrite(long* bytes) {
    int n = ++g_counts.writes;
    if (!g_armed || n != g_plan.shortWriteAt) return false;
    *bytes = g_plan.shortWriteBytes;
    return true;
}

bool ShouldFailCreate() {
    int n = ++g_counts.creates;
    return g_armed && n == g_plan.failCreateAt;
}

}  // namespace fault
