// Helpers of the screenshot tests: window rectangles cleared to a colour, and written PNGs read
// back as 24-bit rows.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace coreScreenshotTest
{
struct Rgb
{
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
void PrintTo(const Rgb& colour, std::ostream* out);

// Clears a window rectangle (GL coordinates, origin bottom left) to a colour.
void Fill(int x, int y, int width, int height, const Rgb& colour);

// A decoded PNG as 24-bit rows, top row first; empty when it cannot be read.
struct Image
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;

    Rgb At(int x, int y) const
    {
        const std::uint8_t* pixel = pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3u;
        return {pixel[0], pixel[1], pixel[2]};
    }
};
Image ReadPng(const std::string& path);
}
