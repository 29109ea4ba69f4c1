/*
 * Manages the storage behind the float and integer lookup tables: sizing, moving and releasing
 * their entries. A float table either owns its array or borrows constant data, and a flag
 * consulted at each release decides whether the array is deleted. Since SetValue writes straight
 * through the pointer, SetSize has to come first.
 */
#include "engine/LookupTable.h"

#include <cmath>
#include <utility>

namespace {

// The new array is allocated before the old one is deleted, so a throwing allocation leaves the
// table as it was. The trailing () zeroes the entries.
template <class T> void replace_entries(T*& data, int32_t& size, int32_t n) {
    if (n < 0) n = 0;
    T* fresh = new T[static_cast<size_t>(n)]();
    delete[] data;
    data = fresh;
    size = n;
}

} // namespace

// --- ULookup -----------------------------------------------------------------

ULookup::~ULookup() {
    if (!constant_) delete[] data;
}

ULookup::ULookup(ULookup&& other) noexcept
    : LookupTable(std::move(other)), data(std::exchange(other.data, nullptr)),
      constant_(std::exchange(other.constant_, false)) {
    // The base move merely copies size and filled, so the source is reset by hand to match its
    // null data.
    other.size = 0;
    other.filled = false;
}

ULookup& ULookup::operator=(ULookup&& other) noexcept {
    if (this != &other) {
        if (!constant_) delete[] data;
        LookupTable::operator=(std::move(other));
        data = std::exchange(other.data, nullptr);
        constant_ = std::exchange(other.constant_, false);
        other.size = 0;
        other.filled = false;
    }
    return *this;
}

void ULookup::SetSize(int32_t n) {
    if (constant_) {
        // Borrowed entries are dropped here, so that the delete[] in replace_entries gets a null
        // pointer instead of the constant array.
        data = nullptr;
        constant_ = false;
    }
    replace_entries(data, size, n);
}

void ULookup::UseConstantEntries(const float* entries, int32_t n) {
    if (!constant_) delete[] data;
    data = const_cast<float*>(entries); // never written: SetSize comes first
    size = n;
    constant_ = true;
}

void ULookup::SetValue(int32_t index, float value) {
    if (value != 0.0f && std::fabs(value) < 1e-20f) value = 0.0f;
    data[index] = value;
}

// --- ULookup_Integer ---------------------------------------------------------

ULookup_Integer::~ULookup_Integer() {
    delete[] data;
}

ULookup_Integer::ULookup_Integer(ULookup_Integer&& other) noexcept
    : LookupTable(std::move(other)), data(std::exchange(other.data, nullptr)) {
    other.size = 0;
    other.filled = false;
}

ULookup_Integer& ULookup_Integer::operator=(ULookup_Integer&& other) noexcept {
    if (this != &other) {
        delete[] data;
        LookupTable::operator=(std::move(other));
        data = std::exchange(other.data, nullptr);
        other.size = 0;
        other.filled = false;
    }
    return *this;
}

void ULookup_Integer::SetSize(int32_t n) {
    replace_entries(data, size, n);
}
