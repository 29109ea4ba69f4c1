// Skins stored in a plug-in document, as the "skin_block" of the document
// form (and a field of the content form): an array of skins, each
//   {"name": "...", "images": [IMAGE, ...], "fonts": [FONT, ...]}
// written as the count (v > 58; older documents store exactly one skin),
// then per skin its name, its images as new objects ended by a null
// reference, and its fonts as an object list.
//
// IMAGE (class CAnimBitmap, schema 1): "name" text; "kind" 0 colour or 1
// grey (v >= 95163); "png" a PNG file (relative to the description's
// folder), its size read from the file's header (v >= 94961), or, below
// 94961, "pixels" hex (32-bit values) with "width" and "height"; the
// metadata fields "type" (a number or slider, knob, animated, button,
// bargraph; default knob), "frame_size" [w, h] (default the image),
// "last_frame" (default the frames that fit, or 0), "mode" (-1),
// "segment_count" (5), "range" [start, end] (0, 50), "handle_rect"
// [l, t, r, b] (0, 0, 10, 10), "padding" [left, right, top, bottom]
// (v >= 95061).
//
// FONT (class SkinFontInfo, schema 1): "name", "family" ("Arial"), "size"
// (12), "colour" (0xFFFFFF), and from v > 95129 "background" (-1) and
// "flags" (0).
#include "tools/patchwriter/class_writers.h"

#include <climits>
#include <fstream>
#include <iterator>
#include <string>

namespace qv::patch {

namespace {

constexpr int png_version = 94961;
constexpr int padding_version = 95061;
constexpr int kind_version = 95163;
constexpr int font_style_version = 95130;

std::vector<int64_t> ints_of(const json::value& node, const char* key, std::vector<int64_t> def) {
    const json::value* v = node.take(key);
    if (!v) return def;
    const auto& a = v->as_array();
    if (a.size() != def.size()) v->fail(std::string("\"") + key + "\" holds " + std::to_string(def.size()) + " numbers");
    std::vector<int64_t> out;
    for (const json::value& n : a) {
        if (n.as_int() < INT32_MIN || n.as_int() > INT32_MAX) n.fail("a 32-bit integer");
        out.push_back(n.as_int());
    }
    return out;
}

uint32_t big_endian(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

int32_t image_type(const json::value& node) {
    const json::value* t = node.take("type");
    if (!t) return 1;
    if (!t->is_string()) return static_cast<int32_t>(t->as_int());
    const std::string& w = t->as_string();
    if (w == "slider") return 0;
    if (w == "knob" || w == "animated") return 1;
    if (w == "button") return 2;
    if (w == "bargraph") return 3;
    t->fail("an image type is slider, knob, animated, button or bargraph");
}

void check_class(const json::value& node, const char* cls) {
    if (!node.is_object()) node.fail(std::string("expected an object of class ") + cls);
    if (const json::value* c = node.take("class"))
        if (c->as_string() != cls) c->fail(std::string("expected the class ") + cls);
}

} // namespace

void write_skin_image(object_writer& w, const json::value& node) {
    const int v = w.version();
    int64_t width = 0, height = 0;
    std::vector<uint8_t> png, pixels;
    if (v >= png_version) {
        const json::value* file = node.take("png");
        if (!file) node.fail("an image names its \"png\" file");
        png = w.read_file(*file);
        if (png.size() < 24 || png[0] != 0x89 || png[1] != 'P' || png[12] != 'I' || png[15] != 'R')
            file->fail("not a PNG file");
        width = big_endian(png, 16);
        height = big_endian(png, 20);
        if (node.find("pixels")) node.find("pixels")->fail("an image of this version is a \"png\" file");
    } else {
        if (const json::value* p = node.find("png"))
            p->fail("documents below version " + std::to_string(png_version) + " store \"pixels\"");
        if (const json::value* p = node.take("pixels")) pixels = hex_bytes(*p);
        if (pixels.size() % 4) node.fail("pixels are 32-bit values");
        width = w.int_of(node, "width", 0, 0, INT32_MAX);
        height = w.int_of(node, "height", 0, 0, INT32_MAX);
    }
    w.out().int32(static_cast<int32_t>(height));
    w.out().int32(static_cast<int32_t>(width));
    w.text(node, "name", "");
    if (v >= kind_version) w.int32(node, "kind", 0);
    if (v >= png_version) {
        w.out().int32(static_cast<int32_t>(png.size()));
        w.out().bytes(png.data(), png.size());
    } else {
        w.out().int32(static_cast<int32_t>(pixels.size() / 4));
        w.out().int32(0);
        w.out().bytes(pixels.data(), pixels.size());
    }
    const bool frame_given = node.find("frame_size") != nullptr;
    const std::vector<int64_t> frame = ints_of(node, "frame_size", {width, height});
    const int64_t frames_fit = frame_given && frame[1] > 0 ? height / frame[1] - 1 : 0;
    const std::vector<int64_t> range = ints_of(node, "range", {0, 50});
    const std::vector<int64_t> handle = ints_of(node, "handle_rect", {0, 0, 10, 10});
    w.int32(node, "segment_count", 5);
    w.int32(node, "mode", -1);
    w.out().int32(static_cast<int32_t>(range[1]));
    w.out().int32(static_cast<int32_t>(range[0]));
    for (int64_t h : handle) w.out().int32(static_cast<int32_t>(h));
    w.out().int32(static_cast<int32_t>(frame[0]));
    w.out().int32(static_cast<int32_t>(frame[1]));
    w.int32(node, "last_frame", static_cast<int32_t>(frames_fit));
    w.out().int32(image_type(node));
    if (v >= padding_version) {
        for (int64_t p : ints_of(node, "padding", {0, 0, 0, 0})) w.out().int32(static_cast<int32_t>(p));
    } else if (const json::value* p = node.find("padding")) {
        p->fail("documents below version " + std::to_string(padding_version) + " store no padding");
    }
}

void write_skin_font(object_writer& w, const json::value& node) {
    w.text(node, "name", "");
    w.text(node, "family", "Arial");
    w.int32(node, "size", 12);
    w.int32(node, "colour", 0xFFFFFF);
    if (w.version() >= font_style_version) {
        w.int32(node, "background", -1);
        w.int32(node, "flags", 0);
    } else {
        for (const char* k : {"background", "flags"})
            if (const json::value* f = node.find(k))
                f->fail("documents below version " + std::to_string(font_style_version) + " store no \"" + k +
                        "\"");
    }
}

void write_skin_block(object_writer& w, const json::value& skins) {
    const auto& list = skins.as_array();
    if (w.version() > 58)
        w.out().int32(static_cast<int32_t>(list.size()));
    else if (list.size() != 1)
        skins.fail("documents up to version 58 store exactly one skin");
    for (const json::value& skin : list) {
        if (!skin.is_object()) skin.fail("a skin is an object with a \"name\", \"images\" and \"fonts\"");
        w.text(skin, "name", "");
        if (const json::value* images = skin.take("images")) {
            for (const json::value& image : images->as_array()) {
                check_class(image, "CAnimBitmap");
                w.out().new_object("CAnimBitmap", 1);
                write_skin_image(w, image);
                image.refuse_unused("an image", "field");
            }
        }
        w.out().null_object();
        const json::value* fonts = skin.take("fonts");
        w.out().count(fonts ? static_cast<uint32_t>(fonts->as_array().size()) : 0);
        if (fonts) {
            for (const json::value& font : fonts->as_array()) {
                check_class(font, "SkinFontInfo");
                w.out().new_object("SkinFontInfo", 1);
                write_skin_font(w, font);
                font.refuse_unused("a font category", "field");
            }
        }
        skin.refuse_unused("a skin", "field");
    }
}

void register_skin_class_writers(class_writer_table& t) {
    t.add({"CAnimBitmap", 1, &write_skin_image});
    t.add({"SkinFontInfo", 1, &write_skin_font});
}

} // namespace qv::patch
