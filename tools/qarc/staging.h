// staging.h — where the reader writes an entry before qarc moves it to its real name. The reader's
// output path is short (the parsed path must stay below 128 bytes) and passes through an OEM-to-ANSI
// conversion, so long destinations and names outside ASCII would not survive it; a staging directory
// with a short ASCII path, and a name qarc chooses, avoid both. A half-written entry never appears
// under its real name.
#pragma once

#include <string>

namespace qarc {

class StagingArea {
public:
    StagingArea() = default;
    ~StagingArea();
    StagingArea(const StagingArea&) = delete;
    StagingArea& operator=(const StagingArea&) = delete;

    // Makes the directory inside nearDir when that keeps the path short and ASCII (so the move is a
    // rename), else in the temporary directory. False with *error when neither works.
    bool Create(const std::string& nearDir, std::string* error);
    // The directory in the Windows form, for the reader.
    const std::string& readerDirectory() const { return readerDirectory_; }
    // The name to give the entry, so the reader writes it to StagedFile().
    static const char* StagedName() { return "entry"; }
    std::string StagedFile() const { return directory_ + "/" + StagedName(); }

    // Moves the staged file to target (making its directories), keeping its times; replaces a file
    // of that name. False with *error.
    bool MoveTo(const std::string& target, std::string* error);
    void DiscardStaged();

private:
    std::string directory_;  // native
    std::string readerDirectory_;
};

}  // namespace qarc
