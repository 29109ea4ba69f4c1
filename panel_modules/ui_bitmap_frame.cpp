/*
 * Keeps an animation position and a frame number in step in both directions, scaling by the frame
 * count less one. A new frame count takes effect at the next change of either.
 */
#include "panel_modules/ui_bitmap_frame.h"

#include <climits>
#include <cmath>

QV_IMPLEMENT_SERIAL(ui_bitmap_frame, CUG_ui, 1)

namespace {

int frames_at_least_one(int frame_count) {
    return frame_count < 1 ? 1 : frame_count;
}

} // namespace

ui_bitmap_frame::ui_bitmap_frame(Module_Info* type) : CUG_ui(type) {}

bool ui_bitmap_frame::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0:
        d.SetVariable("Animation Position", DT_FLOAT, &position_);
        return true;
    case 1:
        d.SetVariable("Frame Count", DT_INT, &frame_count_);
        return true;
    case 2:
        d.SetControl("Frame Number", DT_INT, &frame_number_);
        return true;
    default:
        return false;
    }
}

int ui_bitmap_frame::frame_of(float position, int frame_count) {
    // Rounds to the nearest frame: with 11 frames, 0.26 gives 2.6 + 0.5 = 3.1, so frame 3.
    // Positions outside 0..1 are not held to the frame range.
    const double f = static_cast<double>(position) * (frames_at_least_one(frame_count) - 1) + 0.5;
    // Casting NaN or a value beyond int is undefined, so these cases return first.
    if (std::isnan(f)) return 0;
    if (f >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (f <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(f);
}

float ui_bitmap_frame::position_of(int frame, int frame_count) {
    const int divisor = frames_at_least_one(frame_count) - 1;
    // A single frame makes the divisor 0, so 1 replaces it; with 5 frames, frame 1 gives 0.25.
    return static_cast<float>(static_cast<double>(frame) / (divisor == 0 ? 1 : divisor));
}

void ui_bitmap_frame::OnFeatureChanged(generic_variable* v) {
    CUG_ui::OnFeatureChanged(v);
    if (v == &position_) frame_number_.SetValue(frame_of(position_.GetValue(), frame_count_.GetValue()));
}

void ui_bitmap_frame::OnControlChanged(generic_control* c) {
    if (c == &frame_number_) position_.SetValue(position_of(frame_number_.GetValue(), frame_count_.GetValue()));
}
