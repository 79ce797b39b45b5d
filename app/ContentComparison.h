#pragma once

#include <cstddef>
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

inline Result Of(Verdict verdict) {
    Result result;
    result.verdict = verdict;
    return result;
}

inline Result Failed(Side side, int error) {
    Result result;
    result.side = side;
    result.error = error;
    return result;
}

// How a large file is shared out: cut into pieces that a small team of
// threads reads at once, so that both files are read at several offsets
// together and the comparing runs on several processors.
struct Pieces {
    std::uint64_t largeFrom = std::uint64_t{16} << 20;  // a file this large or larger is read in pieces
    std::size_t size = std::size_t{4} << 20;            // bytes a piece
    unsigned team = 8;                                  // threads at most on one file, the caller's included
};

// Compares `name` in the folder `sourceFd` (a link to a file is read
// through, as a copy run copies it) with `name` in the folder `copyFd`.
Result Compare(int sourceFd, int copyFd, const std::string& name, const Pieces& pieces = {});

}  // namespace ContentComparison
