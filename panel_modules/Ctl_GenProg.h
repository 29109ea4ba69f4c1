#pragma once
// The document half of "GenProg": the two spectrograms its engine half
// records (100 frames of 256 bands; GetDisplayArray 0 the clone's working
// matrix, 1 the reference), a population of random values of the per-
// program parameters of the module wired to "Clone" (set up at each engine
// build unless "Mode" is "1", Compare), and a 128 x 100 face: the
// population's fitness, the current test, the original or their error, with
// a graph of one band. A click left of x = 91 picks the band, right of it
// the next page above y = 91, else the stop flag. Its face shows in the
// structure view only.
//
// UI thread, except the matrices' values (atomics the engine sets).

#include "engine/display_array.h"
#include "framework/gui/gui_types.h"
#include "panel_modules/Ctl_SelfDrawing.h"

#include <memory>
#include <vector>

class generic_parameter;
class gp_array;

class Ctl_GenProg : public Ctl_SelfDrawing {
    QV_DECLARE_SERIAL(Ctl_GenProg)

public:
    static constexpr int rows = 100, bands = 256, population_size = 100, colours = 100;
    enum page : int { page_population = 0, page_test = 1, page_original = 2, page_error = 3, page_count = 4 };
    static constexpr float initial_fitness = -10000.0f;
    static constexpr COLORREF current_colour = RGB(9, 90, 255);

    explicit Ctl_GenProg(Module_Info* type = nullptr);
    ~Ctl_GenProg() override;

    display_array* GetDisplayArray(int index) override;
    // Nothing while no module is wired to "Clone": a message says so, once
    // until a clone is wired.
    ug_base* CreateDspObject() override;
    void OnLButtonDown(CVisualOb* widget, unsigned flags, int x, int y) override;
    void Paint(CVisualOb* widget, CDC* dc) override;
    CSize GetSize() override { return {128, 100}; }

    // Entry i (0 .. 99) of the fitness colours, 0x00BBGGRR.
    static COLORREF Colour(int i);
    // The colour entry of a fitness: 0 at -1 and below, 99 at -0.01 and
    // above (0 and above too); NaN reads 0.
    static int ColourIndex(float fitness);
    // A matrix value 0..1 as a colour level 0..255; NaN reads 0.
    static int PixelValue(float value);

    int Page() const { return page_; }
    int Band() const { return band_; }
    bool Stopped() const { return stop_; }
    CUG* CloneModule() const { return clone_; }
    int ParameterCount() const { return static_cast<int>(values_.size()); }
    gp_array* Values(int i) const { return values_[static_cast<size_t>(i)].get(); }
    bool HasPopulation() const { return !fitness_.empty(); }
    float Fitness(int i) const { return fitness_[static_cast<size_t>(i)]; }

    float GetWorking(int row, int band) const { return working_.get(index(row, band)); }
    float GetReference(int row, int band) const { return reference_.get(index(row, band)); }
    void SetWorking(int row, int band, float v) { working_.set(index(row, band), v); }
    void SetReference(int row, int band, float v) { reference_.set(index(row, band), v); }

private:
    static size_t index(int row, int band) { return static_cast<size_t>(row * bands + band); }
    void SetUpPopulation();
    void PaintPopulation(CDC* dc);
    void PaintMatrix(CDC* dc);
    void PaintBand(CDC* dc);
    // What the page shows of a frame's band: 0..1 for the spectrograms, the
    // error times 255 for the error page.
    float Shown(int row, int b) const;

    display_array working_{static_cast<size_t>(rows * bands)};
    display_array reference_{static_cast<size_t>(rows * bands)};
    std::vector<generic_parameter*> parameters_;
    std::vector<std::unique_ptr<gp_array>> values_;
    std::vector<int> order_;
    std::vector<float> fitness_;
    int current_ = 0, evaluations_ = 0;
    float spread_ = 0.0f;
    // Remembered at the engine build; only read there.
    CUG* clone_ = nullptr;
    int page_ = page_test, band_ = bands / 2;
    bool stop_ = false;
    bool told_no_clone_ = false;
};
