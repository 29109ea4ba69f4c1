/*
 * Walks the document's collections by position, testing it against the collection's present size.
 * The recursive walk keeps a stack of one-level iterators, and the container parameter walk
 * filters what that walk yields. In the filtering iterators First and Next move and then call
 * skip, which runs on to the next item that qualifies or to the end. Call First before reading,
 * since it sets the start and does the first skip.
 */
#include "document/doc_iterators.h"

#include "document/CContainer.h"
#include "document/CPlug2.h"
#include "document/CUG.h"

#include <stdexcept>

// --- it_doc_ob ----------------------------------------------------------------

void it_doc_ob::Next() {
    // Before First the position is the largest size_t, which counts as done, so Next cannot wrap
    // it round to 0.
    if (!IsDone()) ++position_;
}

bool it_doc_ob::IsDone() {
    return !container_ || position_ >= container_->GetChildren().size();
}

CDocOb* it_doc_ob::CurrentItem() {
    return IsDone() ? nullptr : container_->GetChildren()[position_];
}

// --- it_imbedded_doc_ob_recursive ------------------------------------------------

it_imbedded_doc_ob_recursive::~it_imbedded_doc_ob_recursive() {
    clear();
}

void it_imbedded_doc_ob_recursive::clear() {
    for (it_doc_ob* it : stack_) delete it;
    stack_.clear();
}

void it_imbedded_doc_ob_recursive::First() {
    clear();
    auto* it = new it_doc_ob(root_);
    stack_.push_back(it);
    it->First();
    // A null or childless root is finished at once; popping it here leaves the stack empty, which
    // is what IsDone tests.
    pop_finished();
}

void it_imbedded_doc_ob_recursive::Next() {
    if (stack_.empty()) return;
    // The current container has already been yielded, so its children come next: for a root
    // holding A (a following container with child B) and C, the order is A, B, C. The outer
    // iterator stays on A until pop_finished moves it past.
    auto* nested = dynamic_cast<CContainer*>(CurrentItem());
    if (nested && nested->FollowsParentPrograms()) {
        auto* it = new it_doc_ob(nested);
        stack_.push_back(it);
        it->First();
    } else {
        stack_.back()->Next();
    }
    pop_finished();
}

void it_imbedded_doc_ob_recursive::pop_finished() {
    // Leaving a finished container moves on past it in the one around it.
    while (!stack_.empty() && stack_.back()->IsDone()) {
        delete stack_.back();
        stack_.pop_back();
        // This step can finish the outer level too, so the loop goes on until a level has an item
        // or none is left.
        if (!stack_.empty()) stack_.back()->Next();
    }
}

CDocOb* it_imbedded_doc_ob_recursive::CurrentItem() {
    return stack_.empty() ? nullptr : stack_.back()->CurrentItem();
}

// --- it_parameter_container -------------------------------------------------------

void it_parameter_container::First() {
    inner_.First();
    skip();
}

void it_parameter_container::Next() {
    inner_.Next();
    skip();
}

// Steps with the recursive Next, so a container that is no parameter itself still has its children
// searched if it follows its parent's programs.
void it_parameter_container::skip() {
    while (!inner_.IsDone() && !dynamic_cast<generic_parameter*>(inner_.CurrentItem())) inner_.Next();
}

generic_parameter* it_parameter_container::CurrentItem() {
    return dynamic_cast<generic_parameter*>(inner_.CurrentItem());
}

// --- it_parameter_cug_plugs ----------------------------------------------------------

namespace {
bool is_parameter_plug(const CPlug2* p) {
    const int direction = p->GetDirection();
    return direction == DR_IN || direction == DR_PARAMETER ||
           (direction == DR_OUT && (p->GetFlags() & IO_RENAME));
}
} // namespace

void it_parameter_cug_plugs::First() {
    position_ = 0;
    skip();
}

void it_parameter_cug_plugs::Next() {
    // Also throws when First has not been called, as the initial position counts as done.
    if (IsDone()) throw std::invalid_argument("it_parameter_cug_plugs::Next past the last plug");
    ++position_;
    skip();
}

bool it_parameter_cug_plugs::IsDone() {
    return !module_ || position_ >= module_->GetPlugs().size();
}

void it_parameter_cug_plugs::skip() {
    while (!IsDone() && !is_parameter_plug(module_->GetPlugs()[position_])) ++position_;
}

generic_parameter* it_parameter_cug_plugs::CurrentItem() {
    if (IsDone()) throw std::invalid_argument("it_parameter_cug_plugs::CurrentItem past the last plug");
    return module_->GetPlugs()[position_];
}

// --- it_parameter_vst ---------------------------------------------------------------------

void it_parameter_vst::First() {
    index_ = 0;
    skip();
}

void it_parameter_vst::Next() {
    if (!IsDone()) ++index_;
    // With slots 0 and 2 filled and 1 empty, Next goes from 0 to 1 and skip moves on to 2.
    skip();
}

bool it_parameter_vst::IsDone() {
    return !module_ || index_ >= module_->GetParameterSlotCount();
}

void it_parameter_vst::skip() {
    while (!IsDone() && !module_->GetParameterSlot(index_)) ++index_;
}

generic_parameter* it_parameter_vst::CurrentItem() {
    return IsDone() ? nullptr : module_->GetParameterSlot(index_);
}
