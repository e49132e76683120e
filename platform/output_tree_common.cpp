// output_tree_common.cpp — the output tree's decisions that hold on both systems: which failures
// stop every later entry, which problem a caller is told, and how a failure names its path.
#include "platform/output_tree_common.h"

#include "platform/platform.h"

namespace quillon {
namespace output_tree {

// Turns system errors into what callers of the output tree are told: a problem, a readable path
// and reason, and whether later entries can still succeed. Name must run first, because write
// failures and shown prefixes use the relative path it stores. A refusal stops everything only in
// the destination itself, since another directory may still accept files.
bool StopsAll(SystemError error, bool inDestination) {
    const ErrorKind kind = KindOf(error);
    return kind == ErrorKind::Full || kind == ErrorKind::ReadOnly || kind == ErrorKind::DeviceFailed ||
           (inDestination && kind == ErrorKind::Refused);
}

OutputProblem ProblemOf(SystemError error) {
    switch (KindOf(error)) {
        case ErrorKind::Full: return OutputProblem::NoSpace;
        case ErrorKind::Taken: return OutputProblem::InTheWay;
        case ErrorKind::NotContained: return OutputProblem::NotContained;
        default: return OutputProblem::CannotCreate;
    }
}

std::vector<std::string> Components(const std::string& relative) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty pieces are dropped: "a//b/" gives "a" and "b". The last pass may start at the very end
    // of the text, and the step past it ends the loop.
    while (start <= relative.size()) {
        const size_t slash = relative.find('/', start);
        const size_t end = slash == std::string::npos ? relative.size() : slash;
        if (end > start) parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool CommonState::Name(const std::string& name, std::vector<std::string>* parts, OutputFailure* failure) {
    *parts = Components(name);
    // Stored even when the name turns out to have no components.
    relative = name;
    if (!parts->empty()) return true;
    Fail(failure, relative, "names no file", false, OutputProblem::NotContained, kNamesNoFile);
    return false;
}

std::string CommonState::ShownPrefix(size_t components) const {
    std::string path;
    const std::vector<std::string> parts = Components(relative);
    // For "a/b/c", 2 gives "a/b"; a count beyond the components gives the whole path.
    for (size_t i = 0; i < components && i < parts.size(); ++i) path += (path.empty() ? "" : "/") + parts[i];
    return path;
}

void CommonState::Fail(OutputFailure* failure, const std::string& below, const std::string& reason, bool stopsAll,
                       OutputProblem problem, SystemError error) const {
    failure->path = ShownPath(destination, below);
    failure->reason = reason;
    failure->stopsAll = stopsAll;
    failure->problem = problem;
    failure->systemError = error;
    // A refusal without a system error still gets a Windows code, access denied.
    failure->windowsError = error != 0 ? WindowsCodeOf(error) : uint16_t(ERROR_ACCESS_DENIED);
}

// The result is always false, so a caller can return it directly as its own failure.
bool CommonState::Fail(OutputFailure* failure, const std::string& below, SystemError error, bool inDestination) const {
    Fail(failure, below, SystemText(error), StopsAll(error, inDestination), ProblemOf(error), error);
    return false;
}

// True means a failure was recorded, the reverse of Fail. With error 0, *failure stays untouched.
bool CommonState::WriteFailed(SystemError error, bool inDestination, OutputFailure* failure) const {
    if (error == 0) return false;
    Fail(failure, relative, "cannot write: " + SystemText(error), StopsAll(error, inDestination),
         KindOf(error) == ErrorKind::Full ? OutputProblem::NoSpace : OutputProblem::CannotWrite, error);
    return true;
}

}  // namespace output_tree
}  // namespace quillon
