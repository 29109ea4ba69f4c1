// png_digests ROOT: a line for each PNG file below ROOT (build folders and
// .git left out), in name order: its path from ROOT, then what each of the
// two PNG readers makes of it (the skins' in colour and in grey, the
// layer's), each as "W x H #DIGEST" of the pixels or "refused". The
// Windows builds' check runs it on both systems and compares the lists: the
// readers on Windows decode through the imaging component, on Linux
// through libpng.

#include "framework/gui/png_codec.h"
#include "framework/utf8_path.h"
#include "panel/png_images.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

uint64_t digest_of(const void* data, size_t size) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    return h;
}

std::string digest_text(int width, int height, const void* data, size_t size) {
    char text[64];
    std::snprintf(text, sizeof text, "%d x %d #%016llx", width, height,
                  static_cast<unsigned long long>(digest_of(data, size)));
    return text;
}

std::string skin_reading(const CString& path, bool grey) {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    png_read_file(path, width, height, pixels, grey);
    return pixels.empty() ? "refused" : digest_text(width, height, pixels.data(), pixels.size());
}

std::string layer_reading(const CString& path) {
    qv::gui::rgba_image image;
    if (!qv::gui::read_png_file(path, image)) return "refused";
    return digest_text(image.width, image.height, image.pixels.data(), image.pixels.size() * 4);
}

std::string generic_text(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

bool left_out(const std::filesystem::path& name) {
    const std::string text = qv::utf8_text(name);
    return text == ".git" || text.rfind("build", 0) == 0;
}

std::vector<std::filesystem::path> png_files(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it.depth() == 0 && it->is_directory() && left_out(it->path().filename())) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && it->path().extension() == ".png") found.push_back(it->path().lexically_relative(root));
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_digests ROOT\n");
        return 2;
    }
    const std::filesystem::path root = qv::utf8_path(argv[1]);
    for (const std::filesystem::path& name : png_files(root)) {
        const CString path = qv::utf8_text(root / name).c_str();
        std::printf("%s: %s, grey %s, layer %s\n", generic_text(name).c_str(),
                    skin_reading(path, false).c_str(), skin_reading(path, true).c_str(), layer_reading(path).c_str());
    }
    return 0;
}
