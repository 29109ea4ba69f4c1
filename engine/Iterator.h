#pragma once
// The one small iterator interface through which collections are walked.
// Iterators are made on the heap by the collection's owner and deleted by
// the caller; one is valid only while its collection does not change.

class Iterator {
public:
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool IsDone() = 0;
    virtual ~Iterator() = default;
};

template <class T> class GenericIterator : public Iterator {
public:
    virtual T* CurrentItem() = 0;
};

// Yields one item (which may be none) once.
template <class T> class SingleIterator : public GenericIterator<T> {
public:
    explicit SingleIterator(T* item) : item_(item) {}
    void First() override { done_ = false; }
    void Next() override { done_ = true; }
    bool IsDone() override { return done_; }
    T* CurrentItem() override { return done_ ? nullptr : item_; }

private:
    T* item_;
    bool done_ = true;
};

// The items of a first iterator, then those of a second; owns both.
template <class T> class DualIterator : public GenericIterator<T> {
public:
    DualIterator(GenericIterator<T>* first, GenericIterator<T>* second) : first_(first), second_(second) {}
    DualIterator(const DualIterator&) = delete;
    DualIterator& operator=(const DualIterator&) = delete;
    ~DualIterator() override {
        delete first_;
        delete second_;
    }

    void First() override {
        in_first_ = true;
        first_->First();
        if (first_->IsDone()) switch_to_second();
    }
    void Next() override {
        if (in_first_) {
            first_->Next();
            if (first_->IsDone()) switch_to_second();
        } else {
            second_->Next();
        }
    }
    bool IsDone() override { return in_first_ ? false : second_->IsDone(); }
    T* CurrentItem() override { return in_first_ ? first_->CurrentItem() : second_->CurrentItem(); }

private:
    void switch_to_second() {
        in_first_ = false;
        second_->First();
    }

    GenericIterator<T>* first_;
    GenericIterator<T>* second_;
    bool in_first_ = false;
};
