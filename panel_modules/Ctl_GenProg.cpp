/*
 * Prepares random parameter values for the module wired to "Clone" and converts fitness and matrix
 * values into colours. An engine build looks up that module first and stores it in clone_, because
 * SetUpPopulation then walks its parameters. parameters_ and values_ run in parallel, while order_
 * and fitness_ hold one entry for each member of the population. Clicks change only the band, page
 * or stop flag and then refresh.
 */
#include "panel_modules/Ctl_GenProg.h"

#include "document/CPlug2.h"
#include "document/CVisualOb.h"
#include "document/generic_parameter.h"
#include "framework/message_box.h"

#include <algorithm>
#include <cmath>

QV_IMPLEMENT_SERIAL(Ctl_GenProg, Ctl_SelfDrawing, 1)

namespace {

struct genprog_colour_table {
    COLORREF entries[Ctl_GenProg::colours] = {};
    genprog_colour_table() {
        int i = 0;
        // Each component blends two end values in fiftieths, in integers: entry 0 has green (0 +
        // 100) / 50 = 2, red 8800 / 50 = 176 and blue 1450 / 50 = 29.
        for (int n = 1450, a = 0, b = 100, k = 8800, d = 0, e = 0; n > 0 && i < 50;
             n -= 29, a += 234, b -= 2, k -= 176, d += 244, e += 28)
            entries[i++] = entry((a + b) / 50, (k + d) / 50, (n + e) / 50);
        for (int n = 1400, f = 0, g = 12200, h = 11700, l = 0, m = 0; n > 0 && i < Ctl_GenProg::colours;
             n -= 28, f += 291, g -= 244, h -= 234, l += 255, m += 80)
            entries[i++] = entry((h + l) / 50, (f + g) / 50, (n + m) / 50);
    }
    static COLORREF entry(int green, int red, int blue) {
        return static_cast<COLORREF>(((green & 0xFFFF) << 8) | (red & 0xFF) | (blue << 16));
    }
};

const genprog_colour_table& genprog_colours() {
    static const genprog_colour_table table;
    return table;
}

} // namespace

Ctl_GenProg::Ctl_GenProg(Module_Info* type) : Ctl_SelfDrawing(type) {
    SetDataType(SLOT_INT);
}

Ctl_GenProg::~Ctl_GenProg() = default;

display_array* Ctl_GenProg::GetDisplayArray(int index) {
    if (index == 0) return &working_;
    if (index == 1) return &reference_;
    return nullptr;
}

COLORREF Ctl_GenProg::Colour(int i) {
    return genprog_colours().entries[std::clamp(i, 0, colours - 1)];
}

int Ctl_GenProg::ColourIndex(float fitness) {
    // In floating point and held before it becomes an int: a perfect (or
    // positive) fitness gives infinity or NaN here.
    if (!(fitness < 0.0f)) return fitness == 0.0f ? colours - 1 : 0;
    // A logarithmic scale: -0.1 gives 0, -0.05 gives about 30, and -0.01 gives 100, which is held
    // at 99.
    const double f = (std::log10(-static_cast<double>(fitness)) + 1.0) * -100.0;
    if (!(f >= 0.0)) return 0;
    return static_cast<int>(std::min(f, static_cast<double>(colours - 1)));
}

int Ctl_GenProg::PixelValue(float value) {
    const double v = static_cast<double>(value) * 255.0;
    // The negated test catches NaN as well as negative values.
    if (!(v >= 0.0)) return 0;
    return static_cast<int>(std::min(v, 255.0));
}

ug_base* Ctl_GenProg::CreateDspObject() {
    stop_ = false;
    const CPlug2* clone = FindPlugByName("Clone");
    const CPlug2* source = clone ? clone->GetConnectedPlug() : nullptr;
    CUG* synth = source ? source->GetOwner() : nullptr;
    if (!synth) {
        // Once, not at every rebuild of the engine (a host's resume, a new rate).
        if (!told_no_clone_)
            qv::message_box("GenProg needs a synth connected to 'Clone' input", "Corvalune", qv::MB_OK);
        told_no_clone_ = true;
        return nullptr;
    }
    told_no_clone_ = false;
    clone_ = synth;
    ug_base* dsp = CControl::CreateDspObject();
    const CPlug2* mode = FindPlugByName("Mode");
    // In mode "1" the engine object is still built, but a population from an earlier build stays
    // as it was.
    if (dsp && !(mode && mode->GetValueText() == "1")) SetUpPopulation();
    return dsp;
}

void Ctl_GenProg::SetUpPopulation() {
    parameters_.clear();
    values_.clear();
    std::unique_ptr<GenericIterator<generic_parameter>> it(clone_->CreateParameterIterator());
    for (it->First(); !it->IsDone(); it->Next()) {
        generic_parameter* p = it->CurrentItem();
        if (!p || !p->IsPerProgram()) continue;
        std::unique_ptr<gp_array> values(p->CreateValueArray(population_size));
        if (!values) continue;
        // Both vectors grow together, after the last test that can skip a parameter, so one index
        // means the same parameter in each.
        parameters_.push_back(p);
        values_.push_back(std::move(values));
    }
    order_.resize(population_size);
    for (int i = 0; i < population_size; ++i) order_[static_cast<size_t>(i)] = i;
    // The starting fitness lies far below the colour scale, so each square not being tested begins
    // in colour 0.
    fitness_.assign(population_size, initial_fitness);
    for (auto& v : values_) v->Randomise();
    evaluations_ = 0;
    current_ = 0;
    // Entry 0 is applied to match current_ = 0, and only after the values were randomised.
    for (auto& v : values_) v->ApplyValue(0);
}

void Ctl_GenProg::OnLButtonDown(CVisualOb*, unsigned, int x, int y) {
    if (x <= 90)
        band_ = std::clamp(y * bands / 100, 0, bands - 1);
    else if (y <= 90)
        page_ = (page_ + 1) % page_count;
    else
        stop_ = true;
    Refresh();
}
