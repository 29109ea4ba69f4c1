#pragma once
// Lookup tables that modules fill once and then read on the audio thread.
//
// Shared tables come from the application by name (ug_base::get_shared_lookup)
// and follow one fill protocol, usually in the module's open():
//
//     get_shared_lookup("db Curve", table_, -1);   // key: the fill's conditions
//     if (!table_->filled) {
//         table_->SetSize(514);
//         for (int i = 0; i < 514; ++i) table_->SetValue(i, curve(i));
//         table_->filled = true;
//     }
//
// A key that differs from the stored one (another sample rate) clears the
// filled mark, so the next asker refills the same table. Tables are never
// freed while their owner lives; modules keep the table pointer, never the
// data pointer (a refill replaces the entries).
//
// SetSize and SetValue run on the thread that opens modules; GetValue and
// GetValueInterpolated on the audio thread. No index is checked by
// SetValue/GetValue.

#include <cmath>
#include <cstdint>

class LookupTable {
public:
    LookupTable() = default;
    virtual ~LookupTable() = default;
    LookupTable(const LookupTable&) = delete;
    LookupTable& operator=(const LookupTable&) = delete;

    int32_t size = 0;
    bool filled = false; // the contents were computed for the current key

protected:
    LookupTable(LookupTable&&) noexcept = default;
    LookupTable& operator=(LookupTable&&) noexcept = default;
};

class ULookup : public LookupTable {
public:
    ULookup() = default;
    ~ULookup() override;
    ULookup(ULookup&& other) noexcept;
    ULookup& operator=(ULookup&& other) noexcept;

    // n new entries in place of the old ones (a negative n gives none); they
    // start at 0.
    void SetSize(int32_t n);
    // The table reads the n entries in place: constant data that outlives it
    // and that it never frees or writes (tables computed when the library
    // was built). SetSize gives it entries of its own again.
    void UseConstantEntries(const float* entries, int32_t n);
    // Values whose magnitude is below 1e-20 are stored as 0, so that tables
    // never feed denormals into recursions.
    void SetValue(int32_t index, float value);
    float GetValue(int32_t index) const { return data[index]; }
    // The table read at x * 512 with linear interpolation (x over 0..1 covers
    // entries 0..512, so such tables have 514 entries). A negative position or
    // one that is not a number reads entry 0; one past the table reads the
    // last entry. Inline: curves are read per sample.
    float GetValueInterpolated(float x) const {
        if (size <= 0) return 0.0f;
        const int32_t last = size - 1;
        // Negative (by its sign bit, so -0 too) and not-a-number read entry 0.
        if (std::signbit(x) || std::isnan(x)) return data[0];
        const float p = x * 512.0f;
        if (!(p < static_cast<float>(last))) return data[last];
        const auto k = static_cast<int32_t>(p); // truncates
        return data[k] + (data[k + 1] - data[k]) * (p - static_cast<float>(k));
    }

    float* data = nullptr;

private:
    bool constant_ = false; // data is another's constant entries
};

// Entries are unsigned: the oscillators' phase increments use all 32 bits.
class ULookup_Integer : public LookupTable {
public:
    ULookup_Integer() = default;
    ~ULookup_Integer() override;
    ULookup_Integer(ULookup_Integer&& other) noexcept;
    ULookup_Integer& operator=(ULookup_Integer&& other) noexcept;

    void SetSize(int32_t n);
    void SetValue(int32_t index, uint32_t value) { data[index] = value; }
    uint32_t GetValue(int32_t index) const { return data[index]; }

    uint32_t* data = nullptr;
};

// One band-limited cycle of an oscillator's wavetable set, with the phase
// increments between which it is chosen.
class Uwavetable : public ULookup {
public:
    Uwavetable() = default;
    Uwavetable(Uwavetable&&) noexcept = default;
    Uwavetable& operator=(Uwavetable&&) noexcept = default;

    uint32_t lower = 0;                 // below it a richer table takes over (hysteresis)
    uint32_t upper = 0;                 // the largest increment that does not alias
    uint32_t switch_down = 0xFFFFFFFFu; // the next richer table's upper bound
};
