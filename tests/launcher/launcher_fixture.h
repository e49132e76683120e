// launcher_fixture.h — what the launcher's tests share: discs made with the encoder, the stand-in
// installer, and a message-box sink that records what the user would have been shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"

namespace launcher_test {

struct StoredFile {
    std::string name;
    std::string data;
    uint16_t dosDate = 0x1EC1;  // 1 June 1995
    uint16_t dosTime = 0x6000;  // 12:00:00
};

// Writes an archive (volumes of volumeSize bytes when not 0) at the Windows-form path.
void WriteArchive(const std::string& path, const std::vector<StoredFile>& files, uint64_t volumeSize = 0);

// The bytes of the stand-in installer program of this build.
const std::string& InstallerProgram();

// The shipped disc: setup.q (readme.txt, install.exe, SETUP\setup.dat), libs.q (RunLib.DLL,
// langlib.dll), tables.q (places.dat), in folder.
void WriteShippedDisc(const std::string& folder, uint64_t setupVolumeSize = 0);

// Waits (bounded, a few seconds) until the file exists and is not empty; its text, or "".
std::string WaitForFileText(const std::string& path);

// Records message boxes instead of showing them; the recording ends with the object.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    const std::vector<std::string>& texts() const;
    // Called with each text before the box "closes", while its loop would run.
    void OnShow(void (*action)(const std::string& text));
};

// Makes the stand-in installer write its argument into the file at windowsPath.
void SetInstallerLog(const std::string& windowsPath);

}  // namespace launcher_test
