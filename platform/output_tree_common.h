// output_tree_common.h — what the two systems' output trees do alike: splitting a relative name,
// keeping the last entry's directories open, showing a failure, and what a system error means for
// the entries after it. Internal to posix/output_tree.cpp and win32/output_tree.cpp, which hold
// their own kind of handle and define the facts about their own error codes declared at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/output_tree.h"

namespace quillon {
namespace output_tree {

// errno on POSIX, GetLastError() on Windows; 0 for a refusal of the tree's own.
using SystemError = uint32_t;

// What a system error says about the disk and the name, as far as the entries after it care.
enum class ErrorKind {
    Full,          // the disk or the quota
    ReadOnly,      // the file system or the medium takes no writes
    DeviceFailed,  // the device stopped answering
    Refused,       // access denied
    Taken,         // the name is in use
    NotContained,  // a link, or something not a directory, where a directory belongs
    Other,
};

// A full disk or a read-only file system refuses every later entry as well; so does a destination
// that refuses new names in itself.
bool StopsAll(SystemError error, bool inDestination);
OutputProblem ProblemOf(SystemError error);

// The "/"-separated components of relative, empty ones dropped.
std::vector<std::string> Components(const std::string& relative);

// How many directories of the open chain (outermost first, each with its component's name) the
// prepared parts still pass through: archives list a directory's files together, so the last
// entry's directories stay open.
template <typename Directory>
size_t KeptDepth(const std::vector<Directory>& chain, const std::vector<std::string>& parts) {
    size_t kept = 0;
    while (kept < chain.size() && kept + 1 < parts.size() && chain[kept].name == parts[kept]) ++kept;
    return kept;
}

// The sink part that does not depend on the handle: the stop the caller may ask for, and the
// error of the write that failed.
class StoppableSink : public EntrySink {
public:
    SystemError error() const { return error_; }

protected:
    void ResetSink(bool (*stopRequested)()) {
        error_ = 0;
        stopRequested_ = stopRequested;
    }
    bool Stopping() const { return stopRequested_ != nullptr && stopRequested_(); }

    SystemError error_ = 0;

private:
    bool (*stopRequested_)() = nullptr;
};

// What each system's tree state holds alike.
struct CommonState {
    OutputTree::Options options;
    std::string destination;
    std::string relative;  // the prepared name
    std::vector<CreatedFile> created;

    // Takes relative as the prepared name and splits it; false, with the failure, when it names no
    // file.
    bool Name(const std::string& name, std::vector<std::string>* parts, OutputFailure* failure);
    // The first components of the prepared name, as a failure shows them.
    std::string ShownPrefix(size_t components) const;

    void Fail(OutputFailure* failure, const std::string& below, const std::string& reason, bool stopsAll,
              OutputProblem problem = OutputProblem::NotContained, SystemError error = 0) const;
    // In the system's words; inDestination: the error came from the destination itself.
    bool Fail(OutputFailure* failure, const std::string& below, SystemError error, bool inDestination) const;
    // SinkFailed: true, with the failure, when the last entry's bytes could not be written.
    bool WriteFailed(SystemError error, bool inDestination, OutputFailure* failure) const;
};

// Defined by each system's output_tree.cpp.
ErrorKind KindOf(SystemError error);
std::string SystemText(SystemError error);
// The Windows error code that stands for a non-zero error.
uint16_t WindowsCodeOf(SystemError error);
// destination joined with below (either may be empty) as the system's paths are written.
std::string ShownPath(const std::string& destination, const std::string& below);
// The error reported for a name without components.
extern const SystemError kNamesNoFile;

}  // namespace output_tree
}  // namespace quillon
