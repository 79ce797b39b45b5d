#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A long text built by appending, kept in pieces of about a mebibyte. A
// single string doubles its buffer as it grows and holds the old and the new
// one while it moves; the file list of a run over a million files would
// need twice its size at that moment.
class ChunkedText {
public:
    void Append(const std::string& text) { Append(text.data(), text.size()); }
    void Append(const char* text, std::size_t size);
    bool Empty() const { return size_ == 0; }
    std::size_t Size() const { return size_; }
    void Clear();
    // The whole text in one string, with room for `extra` bytes more.
    std::string Joined(std::size_t extra = 0) const;

private:
    static constexpr std::size_t PieceSize = std::size_t{1} << 20;
    std::vector<std::string> pieces_;
    std::size_t size_ = 0;
};
