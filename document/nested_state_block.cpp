/*
 * Saves and restores the state of modules nested in a container, keyed by child indexes. Writing
 * walks the tree depth first, appends one entry per module that answers with state, and puts the
 * count in front. Reading follows each stored place down the present tree and hands the bytes to
 * the module found there, so both directions must agree on the layout, the depth limit and which
 * children count as modules.
 */
#include "document/nested_state_block.h"

#include "document/CContainer.h"
#include "document/CUG_with_patches.h"
#include "engine/byte_order.h"

namespace {

// Deeper nesting than this is no patch's.
constexpr int32_t nested_state_max_depth = 64;

// Lowest byte first, to match read_le32 on the way back.
void nested_state_put(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// place is shared by the whole recursion and holds the path to the current child; each pass pops
// what it pushed, so it returns as it came.
void nested_state_collect(CContainer& c, std::vector<int32_t>& place, std::vector<uint8_t>& out, int32_t& count) {
    const std::vector<CDocOb*>& children = c.GetChildren();
    // Stops at the depth nested_state_apply accepts, so no entry is written that reading would
    // refuse.
    for (size_t i = 0; i < children.size() && place.size() < static_cast<size_t>(nested_state_max_depth); ++i) {
        place.push_back(static_cast<int32_t>(i));
        if (auto* sub = dynamic_cast<CContainer*>(children[i])) {
            nested_state_collect(*sub, place, out, count);
        } else if (auto* m = dynamic_cast<CUG_with_patches*>(children[i])) {
            std::vector<uint8_t> state;
            if (m->GetHostedState(state)) {
                // A module at place {2, 0} with 10 bytes of state takes 4 + 8 + 4 + 10 = 26 bytes.
                nested_state_put(out, static_cast<uint32_t>(place.size()));
                for (int32_t k : place) nested_state_put(out, static_cast<uint32_t>(k));
                nested_state_put(out, static_cast<uint32_t>(state.size()));
                out.insert(out.end(), state.begin(), state.end());
                ++count;
            }
        }
        place.pop_back();
    }
}

CUG_with_patches* nested_state_find(CContainer& top, const std::vector<int32_t>& place) {
    CContainer* c = &top;
    for (size_t d = 0; d < place.size(); ++d) {
        const std::vector<CDocOb*>& children = c->GetChildren();
        if (place[d] < 0 || static_cast<size_t>(place[d]) >= children.size()) return nullptr;
        CDocOb* child = children[static_cast<size_t>(place[d])];
        // Only the last index may name a module, and a container is refused there because
        // collecting descends into containers instead of asking them for state.
        if (d + 1 == place.size())
            return dynamic_cast<CContainer*>(child) ? nullptr : dynamic_cast<CUG_with_patches*>(child);
        c = dynamic_cast<CContainer*>(child);
        if (!c) return nullptr;
    }
    return nullptr;
}

// Reads one int32 at at, moving on; false when fewer than 4 bytes are left.
bool nested_state_take(const std::vector<uint8_t>& b, size_t& at, int32_t& v) {
    // at never passes the end, so the unsigned subtraction cannot wrap.
    if (b.size() - at < 4) return false;
    v = static_cast<int32_t>(read_le32(b.data() + at));
    at += 4;
    return true;
}

void nested_state_apply(CContainer& top, const std::vector<uint8_t>& b) {
    size_t at = 0;
    int32_t count = 0;
    if (!nested_state_take(b, at, count)) return;
    for (int32_t n = 0; n < count; ++n) {
        int32_t depth = 0, length = 0;
        // Checked before the vector is sized from it.
        if (!nested_state_take(b, at, depth) || depth < 1 || depth > nested_state_max_depth) return;
        std::vector<int32_t> place(static_cast<size_t>(depth));
        for (int32_t& k : place)
            if (!nested_state_take(b, at, k)) return;
        if (!nested_state_take(b, at, length) || length < 0 || static_cast<size_t>(length) > b.size() - at) return;
        if (CUG_with_patches* m = nested_state_find(top, place))
            m->SetHostedState(b.data() + at, static_cast<size_t>(length));
        // Skips the bytes even when no module was found, so the next entry still starts in the
        // right place.
        at += static_cast<size_t>(length);
    }
}

} // namespace

void write_nested_state_block(CContainer& container, CArchive& ar) {
    chunk_block block{nested_state_tag, {}};
    std::vector<int32_t> place;
    int32_t count = 0;
    nested_state_collect(container, place, block.bytes, count);
    if (count == 0) return;
    std::vector<uint8_t> counted;
    nested_state_put(counted, static_cast<uint32_t>(count));
    // The count is known only after the walk, so it goes in front of the finished entries.
    block.bytes.insert(block.bytes.begin(), counted.begin(), counted.end());
    write_chunk_block(ar, block);
}

void read_nested_state_block(CContainer& container, const std::vector<chunk_block>& blocks) {
    for (const chunk_block& b : blocks)
        if (b.tag == nested_state_tag) nested_state_apply(container, b.bytes);
}
