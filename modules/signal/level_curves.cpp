#include "modules/signal/level_curves.h"

#include "engine/ug_base.h"

#include <cmath>
#include <stdexcept>

namespace level_curves {

namespace {

constexpr int table_size = 514;
constexpr float step = 0.001953125f; // 1 / 512

template <class F> ULookup* fetch(ug_base& module, const char* name, F entry) {
    ULookup* t = nullptr;
    module.get_shared_lookup(name, t, -1);
    if (!t) throw std::logic_error("level curves: a shared table needs the module's engine");
    if (!t->filled) {
        t->SetSize(table_size);
        for (int i = 0; i < table_size; ++i) t->SetValue(i, static_cast<float>(entry(i)));
        t->filled = true;
    }
    return t;
}

double exponential_curve(double x) {
    return 1.0 - (1.0 - std::exp(-3.0 * (1.0 - x))) / (1.0 - std::exp(-3.0));
}

double decibel_curve(double x) {
    double d = (x - 1.0) * 3.8888888;
    if (d < -3.5) d = (d + 3.5) * 2.0 - 3.5;
    return std::pow(10.0, d * 0.5);
}

double decibel_old_curve(double x) {
    double d = (x - 1.0) * 5.0;
    if (d < -4.0) d = (d + 4.0) * 3.0 - 4.0;
    return std::pow(10.0, d);
}

} // namespace

ULookup* exponential_table(ug_base& module) {
    return fetch(module, "UVCA Trunc Exp Curve", [](int i) { return exponential_curve(i * double{step}); });
}

ULookup* decibel_table(ug_base& module) {
    return fetch(module, "db Curve", [](int i) { return i == 0 ? 0.0 : decibel_curve(i * double{step}); });
}

ULookup* decibel_old_table(ug_base& module) {
    return fetch(module, "db Curve - old", [](int i) {
        if (i == 0) return 0.0;
        double a = i * 0.09765625 - 50.0;
        if (a < -40.0) a = (a + 40.0) * 3.0 - 40.0;
        return std::pow(10.0, a * 0.1);
    });
}

ULookup* equal_power_table(ug_base& module) {
    return fetch(module, "Equal Power Curve", [](int i) { return std::sqrt(i * double{step}); });
}

ULookup* sin_equal_power_table(ug_base& module) {
    return fetch(module, "Sin Equal Power Curve", [](int i) { return std::sin(i * double{0.0030679617f}); });
}

float vca_gain(float x, int16_t response) {
    if (!(x > 0.0f)) return 0.0f;
    double g;
    switch (response) {
    case linear:
        g = x;
        break;
    case decibel:
        g = decibel_curve(x);
        break;
    case decibel_old:
        g = decibel_old_curve(x);
        break;
    default:
        g = exponential_curve(x);
        break;
    }
    if (x < 0.001) g *= x * 1000.0;
    // Adding and taking away 1e-18 turns denormal gains into 0.
    auto f = static_cast<float>(g);
    f += 1e-18f;
    f -= 1e-18f;
    return f;
}

float pan_volume(float x, const ULookup& db_curve) {
    if (!(x > 1.0f)) return db_curve.GetValueInterpolated(x);
    return static_cast<float>(std::pow(10.0, (x - 1.0) * 3.8888888 * 0.5));
}

} // namespace level_curves
