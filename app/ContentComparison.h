#pragma once

#include <cstdint>
#include <string>

// Byte-for-byte comparison of a file with its copy, each named in an open
// folder. Reads only: neither file nor its times change (the access time is
// left as it was where the file system allows it), and a copy that is no
// regular file is never read from. Safe on several threads at once.
namespace ContentComparison {

enum class Verdict {
    Same,     // both hold the same bytes
    Differs,  // other bytes, another length, or something else stands at the copy's name
    Missing,  // no entry of the copy's name
    Failed,   // one of them could not be read: `error` and `side` say why
};

enum class Side { Source, Copy };

struct Result {
    Verdict verdict = Verdict::Failed;
    int error = 0;  // Failed: an errno value, or FolderHandle::NotRegularFile for the source
    Side side = Side::Source;
};

// Compares `name` in the folder `sourceFd` (a link to a file is read
// through, as a copy run copies it) with `name` in the folder `copyFd`.
Result Compare(int sourceFd, int copyFd, const std::string& name);

}  // namespace ContentComparison
