/*
 * Decodes a PNG icon resource on first request and answers the same cached picture from then on.
 */
#include "framework/gui/icon_image.h"

#include "framework/gui/png_codec.h"
#include "framework/resources.h"

#include <map>
#include <memory>

HICON LoadIcon(int resource_id) {
    static std::map<int, std::unique_ptr<qv::gui::icon_image>> icons;
    auto it = icons.find(resource_id);
    if (it != icons.end()) return it->second.get();
    qv::resource_view res = qv::find_resource("ICON", resource_id);
    qv::gui::rgba_image img;
    // A failure is not cached, so a later call searches again and the map never holds a null icon.
    if (!res || !qv::gui::decode_png(res.data, res.size, img)) return nullptr;
    auto icon = std::make_unique<qv::gui::icon_image>();
    icon->width = img.width;
    icon->height = img.height;
    icon->pixels = std::move(img.pixels);
    return (icons[resource_id] = std::move(icon)).get();
}
