/*
 * Gathers a long text in pieces, opening a new one when the last has no room, so appended text is
 * not copied again until Joined.
 */
#include "engine/ChunkedText.h"

#include <algorithm>

void ChunkedText::Append(const char* text, std::size_t size) {
    if (pieces_.empty() || pieces_.back().size() + size > pieces_.back().capacity()) {
        // A text longer than PieceSize gets a piece of its own size; no text is split.
        pieces_.emplace_back().reserve(std::max(PieceSize, size));
    }
    pieces_.back().append(text, size);
    size_ += size;
}

void ChunkedText::Clear() {
    pieces_.clear();
    size_ = 0;
}

std::string ChunkedText::Joined(std::size_t extra) const {
    std::string whole;
    whole.reserve(size_ + extra);
    for (const std::string& piece : pieces_) whole += piece;
    return whole;
}
