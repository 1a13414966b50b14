// Draws a laid-out form in the platform's classic look: window frame and
// caption bar, menu bar, and each shown control as its kind draws. Texts
// are drawn whole, also where they run past their control, so that what
// does not fit shows; hints are not drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FormLayout.h"

namespace xktrender {

// Where the form's client area lies in the picture, and the picture's size,
// in pixels before scaling.
struct TPictureGeometry {
    int Width = 0;
    int Height = 0;
    int ClientLeft = 0;
    int ClientTop = 0;
};
TPictureGeometry GeometryOf(const TFormLayout& layout);

struct TPaintOptions {
    double Scale = 1; // pixels of the picture per pixel of the form
    std::vector<TRect> Outlines; // in client coordinates: drawn in red over the form
};

// A picture as 32-bit pixels, 0xAARRGGBB, row by row.
struct TPixels {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Data;

    std::uint32_t At(int x, int y) const
    {
        return Data[std::size_t(y) * std::size_t(Width) + std::size_t(x)];
    }
};

// Limit of a picture's width and height in pixels after scaling.
inline constexpr int MaxPictureSide = 16384;

// ERenderError when the scaled picture would exceed MaxPictureSide or
// Cairo fails.
TPixels PaintPixels(const TFormLayout& layout, const TTextMeasure& measure, const TPaintOptions& options);
std::string PaintPng(const TFormLayout& layout, const TTextMeasure& measure, const TPaintOptions& options);
std::string PaintSvg(const TFormLayout& layout, const TTextMeasure& measure, const TPaintOptions& options);

} // namespace xktrender
