/*
 * Acts on the group first and then passes each step on to the children, which are held as raw
 * owning pointers; destruction alone runs the other way round.
 */
#include "panel_modules/control_group_ob.h"

#include "framework/CArchive.h"

QV_IMPLEMENT_SERIAL(control_group_ob, control_ob_base, 1)

control_group_ob::control_group_ob(Module_Info* type) : control_ob_base(type) {}

control_group_ob::~control_group_ob() {
    // The member list is emptied before the first delete, so a child that reaches back to the
    // group while it dies finds no half-deleted siblings.
    const std::vector<control_ob_base*> children = std::move(children_);
    children_.clear();
    for (control_ob_base* c : children) delete c;
}

void control_group_ob::Serialize(CArchive& ar) {
    control_ob_base::Serialize(ar);
    for (;;) {
        control_ob_base* child = nullptr;
        ar >> child;
        if (!child) break;
        children_.push_back(child);
    }
}

void control_group_ob::Setup(bool loaded) {
    control_ob_base::Setup(loaded);
    // Walks a copy, so a child appended during setup cannot invalidate the loop; such a child is
    // not set up here.
    const std::vector<control_ob_base*> children = children_;
    for (control_ob_base* c : children) c->Setup(loaded);
}

void control_group_ob::SetParent(doc_parent* parent) {
    control_ob_base::SetParent(parent);
    for (control_ob_base* c : children_) c->SetParent(parent);
}

void control_group_ob::AppendChild(control_ob_base* child) {
    if (!child) return;
    child->SetParent(GetParent());
    children_.push_back(child);
}
