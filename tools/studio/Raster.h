#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Brimora::Studio {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// A width × height grid stored top row first, the orientation of the image files and of
// mark data positions (the app's bottom-up rasters are made when it decodes).
template <class T>
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<T> pixels;

    Raster() = default;
    Raster(int w, int h, T fill = T{}) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    T& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const T& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    size_t Count() const { return pixels.size(); }
};

} // namespace Brimora::Studio
