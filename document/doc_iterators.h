#pragma once
// Iterators over the collections of the document: a container's children
// (one level, or depth-first through the nested containers that follow
// their parent's programs), the parameters among them, a module's plugs as
// parameters, a parameter list and the parameter slots of a hosted
// plug-in. Made on the heap by the collection's owner and deleted by the
// caller through Iterator's virtual destructor. An iterator is valid only
// while its collection does not change; they walk by position and check
// bounds, so a change in between never reads freed memory. UI thread only.

#include "engine/Iterator.h"

#include <cstddef>
#include <vector>

class CContainer;
class CDocOb;
class CUG;
class generic_parameter;

// The children of one container, in child order.
class it_doc_ob : public GenericIterator<CDocOb> {
public:
    explicit it_doc_ob(CContainer* container) : container_(container) {}
    void First() override { position_ = 0; }
    void Next() override;
    bool IsDone() override;
    CDocOb* CurrentItem() override;

private:
    CContainer* container_; // not owned
    size_t position_ = static_cast<size_t>(-1);
};

// Every object of a root container, depth-first, each container before
// its own children; descends only into nested containers that follow
// their parent's programs (CContainer::FollowsParentPrograms).
class it_imbedded_doc_ob_recursive : public GenericIterator<CDocOb> {
public:
    explicit it_imbedded_doc_ob_recursive(CContainer* root) : root_(root) {}
    it_imbedded_doc_ob_recursive(const it_imbedded_doc_ob_recursive&) = delete;
    it_imbedded_doc_ob_recursive& operator=(const it_imbedded_doc_ob_recursive&) = delete;
    ~it_imbedded_doc_ob_recursive() override;
    void First() override;
    void Next() override;
    bool IsDone() override { return stack_.empty(); }
    CDocOb* CurrentItem() override;

private:
    void clear();
    void pop_finished();

    std::vector<it_doc_ob*> stack_; // owned, innermost last
    CContainer* root_;              // not owned
};

// The parameters among a container's objects (panel controls and other
// document objects that are parameters), through the recursive walk.
class it_parameter_container : public GenericIterator<generic_parameter> {
public:
    explicit it_parameter_container(CContainer* container) : inner_(container) {}
    void First() override;
    void Next() override;
    bool IsDone() override { return inner_.IsDone(); }
    generic_parameter* CurrentItem() override;

private:
    void skip();
    it_imbedded_doc_ob_recursive inner_;
};

// A module's plugs that are parameters: inputs, settings (DR_PARAMETER)
// and outputs with pin flag 0x4 (they take a name). Next and CurrentItem
// past the end throw std::invalid_argument.
class it_parameter_cug_plugs : public GenericIterator<generic_parameter> {
public:
    explicit it_parameter_cug_plugs(CUG* module) : module_(module) {}
    void First() override;
    void Next() override;
    bool IsDone() override;
    generic_parameter* CurrentItem() override;

private:
    void skip();
    CUG* module_; // not owned
    size_t position_ = static_cast<size_t>(-1);
};

// A list of parameters, in order.
class it_parameter_list : public GenericIterator<generic_parameter> {
public:
    explicit it_parameter_list(const std::vector<generic_parameter*>& list) : list_(list) {}
    void First() override { position_ = 0; }
    void Next() override { ++position_; }
    bool IsDone() override { return position_ >= list_.size(); }
    generic_parameter* CurrentItem() override { return IsDone() ? nullptr : list_[position_]; }

private:
    const std::vector<generic_parameter*>& list_; // not owned
    size_t position_ = static_cast<size_t>(-1);
};

// What the parameter iterator needs of a hosted plug-in module: its
// parameter slots, some of which hold no parameter. The plug-in module
// implements it.
class vst_parameter_slots {
public:
    virtual int GetParameterSlotCount() const = 0;
    // None for an empty slot or an index outside the slots.
    virtual generic_parameter* GetParameterSlot(int index) const = 0;

protected:
    ~vst_parameter_slots() = default;
};

// The parameters in a hosted plug-in's slots, empty slots passed over.
class it_parameter_vst : public GenericIterator<generic_parameter> {
public:
    explicit it_parameter_vst(const vst_parameter_slots* module) : module_(module) {}
    void First() override;
    void Next() override;
    bool IsDone() override;
    generic_parameter* CurrentItem() override;

private:
    void skip();
    const vst_parameter_slots* module_; // not owned
    int index_ = 0;
};
