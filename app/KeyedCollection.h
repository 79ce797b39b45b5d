#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/RuntimeError.h"
#include "app/TextCase.h"

// A list that keeps insertion order and is indexed by unique text keys that
// compare without regard to letter case. Adding a present key or looking up
// an absent one raises a RuntimeError (457 and 5), as the classic collection
// does. Lookups are hashed, so a large collection stays fast.
template <typename T>
class KeyedCollection {
public:
    struct Entry {
        std::string key;
        T value;
    };

    void Add(const std::string& key, T value) {
        const std::string folded = LowerCaseText(key);
        if (index_.count(folded)) {
            throw RuntimeError(RuntimeError::KeyAlreadyExists,
                               "This key is already associated with an element of this collection",
                               "KeyedCollection");
        }
        index_.emplace(folded, entries_.size());
        entries_.push_back(Entry{key, std::move(value)});
    }

    bool Exists(const std::string& key) const { return index_.count(LowerCaseText(key)) != 0; }

    T& Item(const std::string& key) { return entries_[PositionOf(key)].value; }
    const T& Item(const std::string& key) const { return entries_[PositionOf(key)].value; }

    // 0-based position in insertion order.
    T& At(std::size_t position) { return entries_.at(position).value; }
    const T& At(std::size_t position) const { return entries_.at(position).value; }
    const std::string& KeyAt(std::size_t position) const { return entries_.at(position).key; }

    void Remove(const std::string& key) {
        const std::size_t position = PositionOf(key);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
        Reindex();
    }

    void Clear() {
        entries_.clear();
        index_.clear();
    }

    std::size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::size_t PositionOf(const std::string& key) const {
        const auto found = index_.find(LowerCaseText(key));
        if (found == index_.end()) {
            throw RuntimeError(RuntimeError::InvalidArgument, "Invalid procedure call or argument: no item " + key,
                               "KeyedCollection");
        }
        return found->second;
    }

    void Reindex() {
        index_.clear();
        for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(LowerCaseText(entries_[i].key), i);
    }

    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};
