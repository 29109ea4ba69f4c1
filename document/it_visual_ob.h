#pragma once
// The one way to walk and change the children of a visual object, whether
// it keeps a list, a single slot or none. The owner makes the iterator and
// the caller deletes it. UI thread only.

#include "engine/Iterator.h"

#include <list>

class CVisualOb;

// Front-most child first.
using visual_ob_list = std::list<CVisualOb*>;

class it_visual_ob : public GenericIterator<CVisualOb> {
public:
    // Answers the removed child and moves to the next one.
    virtual CVisualOb* RemoveCurrent() = 0;
    // Positions on the child; answers whether it was found.
    virtual bool Find(CVisualOb* item) = 0;
    virtual void AddHead(CVisualOb* item) = 0;
    virtual void AddTail(CVisualOb* item) = 0;
    // Before the current position; at the head when done.
    virtual void InsertBefore(CVisualOb* item) = 0;
    // After the current position; at the tail when done.
    virtual void InsertAfter(CVisualOb* item) = 0;
    virtual void Last() = 0;
    virtual void Prev() = 0;
};

// Over a child list the parent owns.
class it_visual_ob_list : public it_visual_ob {
public:
    explicit it_visual_ob_list(visual_ob_list& list) : list_(list), at_(list.end()) {}
    void First() override { at_ = list_.begin(); }
    void Next() override {
        if (at_ != list_.end()) ++at_;
    }
    bool IsDone() override { return at_ == list_.end(); }
    CVisualOb* CurrentItem() override { return at_ == list_.end() ? nullptr : *at_; }
    CVisualOb* RemoveCurrent() override;
    bool Find(CVisualOb* item) override;
    void AddHead(CVisualOb* item) override { list_.push_front(item); }
    void AddTail(CVisualOb* item) override { list_.push_back(item); }
    void InsertBefore(CVisualOb* item) override;
    void InsertAfter(CVisualOb* item) override;
    void Last() override;
    void Prev() override;

private:
    visual_ob_list& list_;
    visual_ob_list::iterator at_;
};

// Over one child slot of the parent (may be empty): insertions replace the
// child, and InsertBefore/InsertAfter do nothing.
class it_visual_ob_single : public it_visual_ob {
public:
    explicit it_visual_ob_single(CVisualOb*& slot) : slot_(slot) {}
    void First() override { on_ = slot_ != nullptr; }
    void Next() override { on_ = false; }
    bool IsDone() override { return !on_ || !slot_; }
    CVisualOb* CurrentItem() override { return IsDone() ? nullptr : slot_; }
    CVisualOb* RemoveCurrent() override;
    bool Find(CVisualOb* item) override { return on_ = item && item == slot_; }
    void AddHead(CVisualOb* item) override { slot_ = item; }
    void AddTail(CVisualOb* item) override { slot_ = item; }
    void InsertBefore(CVisualOb*) override {}
    void InsertAfter(CVisualOb*) override {}
    void Last() override { First(); }
    void Prev() override { on_ = false; }

private:
    CVisualOb*& slot_;
    bool on_ = false;
};

// No children: always done, every change ignored.
class it_visual_ob_list_empty : public it_visual_ob {
public:
    void First() override {}
    void Next() override {}
    bool IsDone() override { return true; }
    CVisualOb* CurrentItem() override { return nullptr; }
    CVisualOb* RemoveCurrent() override { return nullptr; }
    bool Find(CVisualOb*) override { return false; }
    void AddHead(CVisualOb*) override {}
    void AddTail(CVisualOb*) override {}
    void InsertBefore(CVisualOb*) override {}
    void InsertAfter(CVisualOb*) override {}
    void Last() override {}
    void Prev() override {}
};
