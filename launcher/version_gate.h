// version_gate.h — which Windows versions the launcher runs on: every system outside the NT
// family, and NT from 3.51 on.
#pragma once

inline bool IsAcceptedWindowsVersion(bool outsideNtFamily, int major, int minor) {
    if (outsideNtFamily) return true;
    return major > 3 || (major == 3 && minor >= 51);
}
