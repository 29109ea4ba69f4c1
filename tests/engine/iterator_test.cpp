/*
 * Checks that DualIterator chains two iterators and owns them, and that SingleIterator yields its
 * item once. An instance counter reveals any child left undeleted.
 */
#include "engine/Iterator.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
// Must be back at 0 after each row; a leaked or doubly deleted child would shift it.
int live_iterators = 0;

// A heap iterator over a vector, counting instances to show ownership.
class vector_iterator : public GenericIterator<int> {
public:
    explicit vector_iterator(std::vector<int>& v) : v_(v) { ++live_iterators; }
    ~vector_iterator() override { --live_iterators; }
    void First() override { i_ = 0; }
    void Next() override { ++i_; }
    bool IsDone() override { return i_ >= v_.size(); }
    int* CurrentItem() override { return IsDone() ? nullptr : &v_[i_]; }

private:
    // Held by reference, so the vector must outlive the iterator.
    std::vector<int>& v_;
    size_t i_ = 0;
};

std::vector<int> collect(GenericIterator<int>& it) {
    std::vector<int> out;
    for (it.First(); !it.IsDone(); it.Next()) out.push_back(*it.CurrentItem());
    return out;
}
} // namespace

TEST(Iterators, DualWalksFirstThenSecondAndOwnsBoth) {
    std::vector<int> a{1, 2}, b{3}, none;
    struct row {
        std::vector<int>*first, *second;
        std::vector<int> expected;
    } rows[] = {{&a, &b, {1, 2, 3}}, {&none, &b, {3}}, {&a, &none, {1, 2}}, {&none, &none, {}}};
    for (auto& r : rows) {
        auto* it = new DualIterator<int>(new vector_iterator(*r.first), new vector_iterator(*r.second));
        EXPECT_EQ(collect(*it), r.expected);
        EXPECT_EQ(collect(*it), r.expected); // First restarts
        // Deleting through the base type needs virtual destructors all the way down, or the two
        // children would not be freed.
        delete static_cast<Iterator*>(it);
        EXPECT_EQ(live_iterators, 0);
    }
}

TEST(Iterators, SingleYieldsOnce) {
    int x = 7;
    SingleIterator<int> it(&x);
    // A new iterator is already done; First arms it for one item, and Next ends it again.
    EXPECT_TRUE(it.IsDone());
    EXPECT_EQ(collect(it), std::vector<int>{7});
    EXPECT_EQ(it.CurrentItem(), nullptr);
}
