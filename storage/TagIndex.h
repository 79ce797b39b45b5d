#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Answers "first occurrence of this tag at or after a position" in a text in
// constant time, so that looking up every element of a large document stays
// linear in its size.
//
// Only tags of the form "<" text ">" whose inner text holds neither "<" nor
// ">" are indexed; each such tag is the segment from the last "<" before a
// ">" to that ">", so every byte of the text belongs to at most one indexed
// tag and building the index is linear. A tag whose inner text holds "<" or
// ">" is not indexable; Find then searches the text itself.
//
// The index keeps views into the text: the text must outlive it unchanged.
class TagIndex {
public:
    explicit TagIndex(std::string_view text);

    // Position of the first occurrence of `tag` that begins at or after
    // `from`, or npos. Gives the same answer as text.find(tag, from).
    std::size_t Find(std::string_view tag, std::size_t from) const;

    static bool IsIndexable(std::string_view tag);

private:
    std::string_view text_;
    std::unordered_map<std::string_view, std::vector<std::size_t>> positions_;
};
