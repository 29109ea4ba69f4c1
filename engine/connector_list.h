#pragma once
// The wires of one plug, in the order they were made. Most plugs carry one
// or two, so the first two sit in the plug itself: building a voice's plugs
// then allocates nothing for their wires. Used like a vector of pointers;
// no copies (a plug is never copied either).

#include <cstddef>
#include <cstdint>
#include <stdexcept>

struct connector;

class connector_list {
public:
    connector_list() = default;
    ~connector_list() {
        if (items_ != inline_) delete[] items_;
    }
    connector_list(const connector_list&) = delete;
    connector_list& operator=(const connector_list&) = delete;

    using iterator = connector**;
    using const_iterator = connector* const*;

    iterator begin() { return items_; }
    iterator end() { return items_ + size_; }
    const_iterator begin() const { return items_; }
    const_iterator end() const { return items_ + size_; }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    connector* front() const { return items_[0]; }
    connector* operator[](size_t i) const { return items_[i]; }
    connector* at(size_t i) const {
        if (i >= size_) throw std::out_of_range("connector_list::at");
        return items_[i];
    }

    void push_back(connector* c) {
        if (size_ == capacity_) grow();
        items_[size_++] = c;
    }
    // Keeps the order of the rest.
    void erase(iterator it) {
        for (iterator next = it + 1; next != end(); ++it, ++next) *it = *next;
        --size_;
    }

private:
    static constexpr uint32_t inline_capacity = 2;

    void grow() {
        const uint32_t capacity = capacity_ * 2;
        auto* items = new connector*[capacity];
        for (uint32_t i = 0; i < size_; ++i) items[i] = items_[i];
        if (items_ != inline_) delete[] items_;
        items_ = items;
        capacity_ = capacity;
    }

    connector** items_ = inline_;
    uint32_t size_ = 0;
    uint32_t capacity_ = inline_capacity;
    connector* inline_[inline_capacity] = {};
};
