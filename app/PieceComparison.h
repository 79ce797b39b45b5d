#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "app/ContentComparison.h"

// Two open regular files of one size compared byte for byte. A file smaller
// than `Pieces::largeFrom` is read by the calling thread alone, block by
// block. A larger one is cut into pieces that a team of threads takes one at
// a time: the caller and as many helpers as the process-wide budget of spare
// threads allows. The first difference or read failure stops the team, and
// every helper is joined before Run returns.
class PieceComparison {
public:
    PieceComparison(int source, int copy, std::uint64_t size, const ContentComparison::Pieces& pieces);
    PieceComparison(const PieceComparison&) = delete;
    PieceComparison& operator=(const PieceComparison&) = delete;

    ContentComparison::Result Run();

private:
    struct Blocks {
        char* source;
        char* copy;
        std::size_t size;
    };

    ContentComparison::Result RunAlone();
    ContentComparison::Result RunTeam();
    // Takes pieces until none is left or the team is stopped.
    void TakePieces(const Blocks& blocks);
    void Help() noexcept;
    ContentComparison::Result CompareRange(std::uint64_t begin, std::uint64_t end, const Blocks& blocks) const;
    void Stop(const ContentComparison::Result& found);

    const int source_;
    const int copy_;
    const std::uint64_t size_;
    const ContentComparison::Pieces pieces_;
    std::atomic<std::uint64_t> next_{0};
    std::atomic<bool> stopped_{false};
    // Written once, by the thread that stopped the team; read after the join.
    ContentComparison::Result found_;
};
