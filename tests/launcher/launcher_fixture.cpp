// launcher_fixture.cpp — discs, installer and message recording for the launcher's tests.
#include "tests/launcher/launcher_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "encoder/archive_encoder.h"
#include "platform/platform.h"

namespace launcher_test {
namespace {
// Makes the discs that launcher tests read, hands out the installer program stored on them and
// records message boxes. The sink is a plain function pointer, so texts and hook are globals
// shared by every recorder, and one recorder should live at a time. SetInstallerLog and
// WaitForFileText are two ends of one exchange: the first names a log file in the environment
// before the installer starts, the second polls until that file is complete.
std::vector<std::string> g_texts;
void (*g_action)(const std::string&) = nullptr;

// The text is stored before the hook runs, so a hook already finds the open box counted. A null
// text is stored as "", which keeps one record per box.
int RecordingSink(const char* text, const char*, unsigned) {
    g_texts.emplace_back(text != nullptr ? text : "");
    if (g_action != nullptr) g_action(g_texts.back());
    return IDOK;
}
}  // namespace

void WriteArchive(const std::string& path, const std::vector<StoredFile>& files, uint64_t volumeSize) {
    std::vector<encoder::Entry> entries;
    for (const StoredFile& file : files) {
        encoder::Entry entry;
        entry.name = file.name;
        entry.data.assign(file.data.begin(), file.data.end());
        entry.dosDate = file.dosDate;
        entry.dosTime = file.dosTime;
        entries.push_back(entry);
    }
    encoder::Options options;
    options.maxVolumeSize = volumeSize;
    options.parser = encoder::Parser::Greedy;
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    // A failed encoding skips the writing, and both steps report through the same error string.
    // Throwing stops the test before it runs against an incomplete disc.
    if (!encoder::EncodeArchive(entries, options, &volumes, &error) ||
        !encoder::WriteVolumes(testing_support::Native(path), volumes, &error))
        throw std::runtime_error("cannot write " + path + ": " + error);
}

// Read from disk on the first call; later calls return the same string.
const std::string& InstallerProgram() {
    static const std::string bytes = [] {
        std::string path = std::string(QUILLON_SOURCE_DRIVE) + QUILLON_TEST_INSTALLER;
        for (char& c : path)
            if (c == '/') c = '\\';
        std::vector<uint8_t> data = testing_support::ReadFileBytes(path);
        return std::string(data.begin(), data.end());
    }();
    return bytes;
}

// Only setup.q is split by setupVolumeSize. RunLib.DLL differs in case from the runlib.dll of the
// file list, so finding it needs a match that ignores case.
void WriteShippedDisc(const std::string& folder, uint64_t setupVolumeSize) {
    WriteArchive(folder + "\\setup.q",
                 {{"readme.txt", "Tandeo 95\r\n", 0x1EC1, 0x5800},
                  {"install.exe", InstallerProgram(), 0x1EC1, 0x6000},
                  {"SETUP\\setup.dat", std::string(3000, 'S'), 0x1EC2, 0x41EF}},
                 setupVolumeSize);
    WriteArchive(folder + "\\libs.q", {{"RunLib.DLL", std::string(20000, 'R'), 0x1F18, 0x6BC5},
                                       {"langlib.dll", std::string(12000, 'L'), 0x1F18, 0x6BE0}});
    WriteArchive(folder + "\\tables.q", {{"places.dat", "Madrid;Sevilla\r\n", 0x202F, 0x8DBD}});
}

std::string WaitForFileText(const std::string& path) {
    // Long enough for a process started under Wine on a loaded machine; a test that passes waits no longer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (testing_support::FileExists(path)) {
            std::vector<uint8_t> bytes = testing_support::ReadFileBytes(path);
            // The closing newline marks a finished write: "abc" without one is polled again.
            if (!bytes.empty() && bytes.back() == '\n') {
                std::string text;
                for (uint8_t b : bytes)
                    if (b != '\r') text += static_cast<char>(b);  // written in text mode on Windows
                return text;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::string();
}

MessageBoxRecorder::MessageBoxRecorder() {
    g_texts.clear();
    g_action = nullptr;
    fault::SetMessageBoxSink(RecordingSink);
}

// The texts stay readable until the next recorder clears them.
MessageBoxRecorder::~MessageBoxRecorder() {
    fault::SetMessageBoxSink(nullptr);
    g_action = nullptr;
}

const std::vector<std::string>& MessageBoxRecorder::texts() const { return g_texts; }

void MessageBoxRecorder::OnShow(void (*action)(const std::string& text)) { g_action = action; }

// A child process gets the environment as it stands at its start, so this has to come before the
// launch.
void SetInstallerLog(const std::string& windowsPath) {
    // putenv keeps the buffer itself, so it is one that lives on and is rewritten in place.
    static char setting[4096];
    std::snprintf(setting, sizeof setting, "QUILLON_INSTALLER_LOG=%s", testing_support::Native(windowsPath).c_str());
    putenv(setting);
}

}  // namespace launcher_test
