#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// A first-in first-out queue whose elements never move while they are in
// it, kept in blocks of many elements. std::deque gives the same guarantee
// but allocates one node per element once an element is larger than a few
// hundred bytes; here one allocation serves a whole block, and an emptied
// block is kept for reuse.
template <typename T, std::size_t BlockSize = 256>
class BlockQueue {
public:
    BlockQueue() = default;
    ~BlockQueue() { clear(); }
    BlockQueue(const BlockQueue&) = delete;
    BlockQueue& operator=(const BlockQueue&) = delete;

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

    T& front() { return *Slot(head_); }
    T& back() { return *Slot(head_ + size_ - 1); }

    template <typename... Args>
    T& emplace_back(Args&&... args) {
        const std::size_t at = head_ + size_;
        if (at / BlockSize == blocks_.size()) AddBlock();
        T* element = new (Slot(at)) T(std::forward<Args>(args)...);
        ++size_;
        return *element;
    }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    void pop_front() {
        Slot(head_)->~T();
        ++head_;
        --size_;
        if (head_ == BlockSize) {
            // The emptied first block goes to the end, ready for reuse.
            std::unique_ptr<Storage[]> first = std::move(blocks_.front());
            blocks_.erase(blocks_.begin());
            blocks_.push_back(std::move(first));
            head_ = 0;
        }
    }

    void clear() {
        while (!empty()) pop_front();
    }

private:
    struct alignas(T) Storage {
        unsigned char bytes[sizeof(T)];
    };

    T* Slot(std::size_t at) {
        return std::launder(reinterpret_cast<T*>(&blocks_[at / BlockSize][at % BlockSize]));
    }
    void AddBlock() { blocks_.push_back(std::make_unique<Storage[]>(BlockSize)); }

    std::vector<std::unique_ptr<Storage[]>> blocks_;  // the first one holds the front
    std::size_t head_ = 0;                            // the front's place in the first block
    std::size_t size_ = 0;
};
