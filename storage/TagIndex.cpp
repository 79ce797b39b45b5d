/*
 * Scans the text once and stores the start of each tag under the tag itself, so Find can look up a
 * list of positions instead of searching the text.
 */
#include "storage/TagIndex.h"

#include <algorithm>

// A later "<" replaces the open one, so "<a<b>" yields only "<b>" at 2. Scanning forwards keeps
// each list ascending, as the binary search in Find requires.
TagIndex::TagIndex(std::string_view text) : text_(text) {
    std::size_t open = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            open = i;
        } else if (text[i] == '>' && open != std::string_view::npos) {
            positions_[text.substr(open, i - open + 1)].push_back(open);
            open = std::string_view::npos;
        }
    }
}

bool TagIndex::IsIndexable(std::string_view tag) {
    if (tag.size() < 2 || tag.front() != '<' || tag.back() != '>') return false;
    return tag.substr(1, tag.size() - 2).find_first_of("<>") == std::string_view::npos;
}

std::size_t TagIndex::Find(std::string_view tag, std::size_t from) const {
    if (!IsIndexable(tag)) return text_.find(tag, from);
    const auto found = positions_.find(tag);
    if (found == positions_.end()) return std::string_view::npos;
    const auto& list = found->second;  // ascending
    const auto at = std::lower_bound(list.begin(), list.end(), from);
    return at == list.end() ? std::string_view::npos : *at;
}
