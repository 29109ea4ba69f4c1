/*
 * Makes a throwaway skin on disk and gives test parameters and modules simple, countable
 * behaviour. The skin's constructor prepares the folder, and images with their metadata are then
 * written as pairs of .png and .txt files under the name by which the skin is to find them. The
 * parameter counts attempts and real changes separately. The module hands out its parameters
 * through an iterator over its own vector.
 */
#include "tests/panel/widget_fixture.h"

#include "panel/panel_bindings.h"
#include "panel/png_images.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace widget_test {

test_skin::test_skin() {
    register_panel_classes();
    // The "test" folder must exist before the first image is written, and its name has to equal
    // the one given to SkinInfo below.
    std::filesystem::create_directories(folder.path / "test");
    registry.SetSkinsFolder((folder.path.string() + "/").c_str());
    skin = std::make_unique<SkinInfo>(&registry, "test", 0, std::vector<std::unique_ptr<SkinFontInfo>>());
}

test_skin::~test_skin() = default;

void test_skin::image(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels,
                      const std::string& metadata) {
    // Four bytes for each pixel, copied as they lie in memory; pixels must hold width x height
    // values.
    std::vector<uint8_t> bytes(pixels.size() * 4);
    std::memcpy(bytes.data(), pixels.data(), bytes.size());
    png_write_file(folder.file("test/" + name + ".png").c_str(), width, height, bytes.data(), false);
    std::ofstream(folder.file("test/" + name + ".txt")) << metadata;
}

void test_skin::grey_image(const std::string& name, int width, int height, const std::vector<uint8_t>& bytes,
                           const std::string& metadata) {
    png_write_file(folder.file("test/" + name + ".png").c_str(), width, height, bytes.data(), true);
    std::ofstream(folder.file("test/" + name + ".txt")) << metadata;
}

void test_skin::strip(const std::string& name, int width, int frame_height, int frames, const std::string& metadata,
                      const std::function<uint32_t(int, int, int)>& colour) {
    // Frames are appended top to bottom, so frame f starts at row f * frame_height. Three frames
    // of 10 rows make an image 30 high.
    std::vector<uint32_t> px;
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < frame_height; ++y)
            for (int x = 0; x < width; ++x) px.push_back(colour(f, x, y));
    image(name, width, frame_height * frames, px,
          "frame_size " + std::to_string(width) + " " + std::to_string(frame_height) + "\n" + metadata);
}

void counting_parameter::SetValueText(const CString& t) {
    // Counted before the test for refusal, so writes also includes attempts that change nothing.
    // The value is stored before the notice, so listeners read the new one.
    ++writes;
    if (refuse || t == value) return;
    value = t;
    ++notices;
    NotifyValueChanged();
}

float counting_parameter::GetValueNormalised() const {
    if (datatype != DT_DOUBLE) return fake_parameter::GetValueNormalised();
    // The text "5" gives 0.5; the setter below goes the other way and writes 0.25 as "2.5".
    return float(std::atof(value.c_str()) * 0.1);
}

void counting_parameter::SetValueNormalised(float x) {
    if (datatype != DT_DOUBLE) return fake_parameter::SetValueNormalised(x);
    SetValueText(CString::Formatted("%g", double(x) * 10));
}

namespace {
struct vector_iterator : GenericIterator<generic_parameter> {
    explicit vector_iterator(const std::vector<generic_parameter*>& v) : v_(v) {}
    void First() override { i_ = 0; }
    void Next() override { ++i_; }
    bool IsDone() override { return i_ >= v_.size(); }
    generic_parameter* CurrentItem() override { return IsDone() ? nullptr : v_[i_]; }
    // A reference, not a copy: the iterator must not outlive the module, and changes to its vector
    // show during the walk.
    const std::vector<generic_parameter*>& v_;
    size_t i_ = 0;
};
} // namespace

GenericIterator<generic_parameter>* module_double::CreateParameterIterator() { return new vector_iterator(parameters); }

} // namespace widget_test
