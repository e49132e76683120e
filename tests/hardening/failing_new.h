// failing_new.h — the directory's allocations (array new without exceptions) made to fail on
// request, as the platform's fault plan does for the heap blocks.
#pragma once

namespace failing_new {

// From now on the n-th array allocation that asks for null on failure fails (1-based; 0: none).
void Arm(int failAt);
void Disarm();
// Such allocations since Arm.
int Seen();

}  // namespace failing_new
