#pragma once

// An image compiled into the program as ready pixels: premultiplied
// 0xAARRGGBB words, rows top to bottom, no padding.

#include <cstdint>

namespace tallivo::images {

struct EmbeddedImage {
    int width;
    int height;
    const std::uint32_t* pixels;
};

} // namespace tallivo::images
