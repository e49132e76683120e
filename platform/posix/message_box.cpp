// message_box.cpp — MessageBoxA without a window system of its own: a test's sink, the framework's
// window when one is shown, otherwise caption and text on standard error as UTF-8.
#include "platform/platform.h"
#include "platform/printable_text.h"

namespace platform {
namespace {
MessageBoxPresenter g_presenter = nullptr;
}
void SetMessageBoxPresenter(MessageBoxPresenter presenter) { g_presenter = presenter; }
bool MessageBoxesShownAsWindows() { return g_presenter != nullptr; }
}  // namespace platform

int platform::MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    if (fault::MessageBoxSink sink = fault::CurrentMessageBoxSink()) return sink(text, caption, type);
    if (platform::g_presenter != nullptr) return platform::g_presenter(text, caption, type);
    static char utf8Caption[1024], utf8Text[4096];
    platform::Cp1252ToUtf8(caption ? caption : "", utf8Caption, sizeof utf8Caption);
    platform::Cp1252ToUtf8(text ? text : "", utf8Text, sizeof utf8Text);
    // The text may carry a name from an archive: its controls never reach the terminal raw.
    std::fprintf(stderr, "%s: %s\n", platform::PrintableText(utf8Caption).c_str(), platform::PrintableText(utf8Text).c_str());
    return IDOK;
}
