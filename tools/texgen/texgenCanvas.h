// A floating-point RGBA canvas with anti-aliased shapes, soft glows and text, written as PNG.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/coreVector.h"

struct SDL_Surface;

// Colours are straight (not premultiplied) red, green, blue and alpha in 0..1.
using texgenColor = coreVector4;

// A signed distance in pixels from a shape's edge, negative inside.
using texgenShape = std::function<float(const coreVector2& point)>;

namespace texgenShapes
{
texgenShape Circle(const coreVector2& centre, float radius);
texgenShape Ring(const coreVector2& centre, float radius, float width);
// A box with rounded corners, given by its centre and half size.
texgenShape RoundBox(const coreVector2& centre, const coreVector2& half, float corner);
// A line with round ends.
texgenShape Capsule(const coreVector2& from, const coreVector2& to, float width);
// Any simple polygon, in either winding.
texgenShape Polygon(std::vector<coreVector2> points);
// An arc of a ring from one angle to the other (radians, counter-clockwise on screen from +x),
// with round ends.
texgenShape Arc(const coreVector2& centre, float radius, float width, float from, float to);
texgenShape Union(texgenShape a, texgenShape b);
texgenShape Subtract(texgenShape a, texgenShape b);
} // namespace texgenShapes

class texgenCanvas final
{
public:
    texgenCanvas(int width, int height);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Pixel access, premultiplied.
    coreVector4& At(int x, int y) { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }
    const coreVector4& At(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }

    // Fills every pixel from a function of its centre (x + 0.5, y + 0.5), replacing what is there.
    void Paint(const std::function<texgenColor(const coreVector2& point)>& painter);
    // Draws a shape over the canvas; the colour may vary over it. The edge is one pixel soft,
    // or softer with a larger feather.
    void Fill(const texgenShape& shape, const std::function<texgenColor(const coreVector2& point)>& painter, float feather = 1.0f);
    void Fill(const texgenShape& shape, const texgenColor& color, float feather = 1.0f);
    // Adds light around a shape: its blurred coverage times the colour, with the given radius.
    void Glow(const texgenShape& shape, const texgenColor& color, float radius);
    // Text in the font, its height in pixels and its centre at the point, over the canvas; the
    // font size is chosen so the text fits the given width. Returns the drawn width.
    float Text(const std::string& font, const std::string& text, const coreVector2& centre, float height, float maximumWidth, const texgenColor& color, float glow = 0.0f);

    // Over-composites another canvas at the pixel offset.
    void Draw(const texgenCanvas& other, int left, int top);
    // A copy scaled to another size (box-filtered when shrinking).
    texgenCanvas Scaled(int width, int height) const;

    // The pixels as a new SDL surface, 32-bit RGBA or, with opaque, 24-bit RGB; the caller frees it.
    SDL_Surface* CreateSurface(bool opaque) const;
    // Writes the canvas as PNG; an empty text on success, else the reason.
    std::string Save(const std::string& path, bool opaque) const;

private:
    void Blur(std::vector<float>* values, float radius) const;

    int m_width;
    int m_height;
    std::vector<coreVector4> m_pixels;
};

// Smooth deterministic value noise in 0..1 with about one feature per unit; the seed picks a
// different pattern. Fractal adds octaves, each half as strong and twice as fine.
float texgenNoise(float x, float y, unsigned seed);
float texgenFractal(float x, float y, unsigned seed, int octaves);
// The same noise repeating every period units in x and y, for tiling textures.
float texgenTiledNoise(float x, float y, int period, unsigned seed);
