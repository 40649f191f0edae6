// The drawing canvas: shapes as signed distances, coverage from the distance at each pixel
// centre, glows as blurred coverage, text through SDL_ttf and PNG output through SDL_image.
#include "tools/texgen/texgenCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

namespace
{
float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Premultiplied over.
void Over(coreVector4* target, const texgenColor& color, float coverage)
{
    // The colour comes in straight and the target is premultiplied, so only the colour is scaled
    // by alpha here. White with alpha 0.5 at coverage 0.5 gives alpha 0.25, which turns opaque
    // black into 0.25 grey and leaves its alpha at 1.
    const float alpha = Clamp01(color.w * coverage);
    target->x = color.x * alpha + target->x * (1.0f - alpha);
    target->y = color.y * alpha + target->y * (1.0f - alpha);
    target->z = color.z * alpha + target->z * (1.0f - alpha);
    target->w = alpha + target->w * (1.0f - alpha);
}

// Mixes a lattice point and a seed into 32 bits. The arithmetic is unsigned, so overflow wraps by
// definition and negative coordinates are valid input; the same input gives the same pattern on
// each run.
std::uint32_t Hash(std::int32_t x, std::int32_t y, unsigned seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Lattice(std::int32_t x, std::int32_t y, unsigned seed)
{
    // Keeps 24 bits, the most a float holds exactly, so the result covers 0 to 1 with both ends
    // included.
    return static_cast<float>(Hash(x, y, seed) & 0xFFFFFFu) / 16777215.0f;
}

// Eases a fraction in 0..1 so that the slope is zero at both ends, which hides the creases between
// noise cells; 0.25 becomes 0.15625.
float Smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

float SegmentDistance(const coreVector2& point, const coreVector2& from, const coreVector2& to)
{
    const coreVector2 along = to - from, offset = point - from;
    const float length = along.LengthSq();
    // The clamp keeps the nearest point between the two ends, which is what rounds the ends of a
    // capsule. A segment of zero length takes t = 0 and gives the plain distance to that point
    // instead of dividing by zero.
    const float t = length > 0.0f ? std::clamp(coreVector2::Dot(offset, along) / length, 0.0f, 1.0f) : 0.0f;
    return (offset - along * t).Length();
}
} // namespace

namespace texgenShapes
{
texgenShape Circle(const coreVector2& centre, float radius)
{
    // The shapes capture by value, so a returned shape stays valid after the arguments it was
    // built from are gone.
    return [=](const coreVector2& point)
    { return (point - centre).Length() - radius; };
}

// The radius runs to the middle of the band, not to its outer edge. With radius 10 and width 4, a
// point 11 from the centre gives |11 - 10| - 2 = -1, one pixel inside.
texgenShape Ring(const coreVector2& centre, float radius, float width)
{
    return [=](const coreVector2& point)
    { return std::fabs((point - centre).Length() - radius) - 0.5f * width; };
}

texgenShape RoundBox(const coreVector2& centre, const coreVector2& half, float corner)
{
    return [=](const coreVector2& point)
    {
        // Folds the point into one quadrant and measures from a box shrunk by the corner radius;
        // subtracting the radius at the end grows it back with round corners. For half size (10,
        // 5) and corner 2, the point (10, 0) gives offset (2, -3) and distance 0, while the sharp
        // corner (10, 5) gives 2.83 - 2 = 0.83, outside. The corner must not exceed the smaller
        // half size.
        const coreVector2 offset(std::fabs(point.x - centre.x) - half.x + corner, std::fabs(point.y - centre.y) - half.y + corner);
        const coreVector2 outside(std::max(offset.x, 0.0f), std::max(offset.y, 0.0f));
        return outside.Length() + std::min(std::max(offset.x, offset.y), 0.0f) - corner;
    };
}

texgenShape Capsule(const coreVector2& from, const coreVector2& to, float width)
{
    return [=](const coreVector2& point)
    { return SegmentDistance(point, from, to) - 0.5f * width; };
}

texgenShape Polygon(std::vector<coreVector2> points)
{
    return [points = std::move(points)](const coreVector2& point)
    {
        float distance = 1e9f;
        bool inside = false;
        // j trails i and starts at the last point, so the outline closes itself. With no points
        // the loop does not run and the shape is outside everywhere, at distance 1e9.
        for (std::size_t i = 0u, j = points.size() - 1u; i < points.size(); j = i++)
        {
            distance = std::min(distance, SegmentDistance(point, points[j], points[i]));
            const coreVector2& a = points[i];
            const coreVector2& b = points[j];
            // Even-odd test with a ray towards +x: each edge crossed flips the state, so the
            // winding does not matter. Comparing with > on both ends counts a vertex shared by two
            // edges once, and skips horizontal edges, for which the division would be by zero.
            if ((a.y > point.y) != (b.y > point.y) && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
        return inside ? -distance : distance;
    };
}

texgenShape Arc(const coreVector2& centre, float radius, float width, float from, float to)
{
    return [=](const coreVector2& point)
    {
        const coreVector2 offset = point - centre;
        // Screen y runs down, so counter-clockwise on screen is a negative mathematical angle.
        float angle = std::atan2(-offset.y, offset.x);
        const float span = to - from;
        // Brings the angle into 0..2 pi counted from the start, so an arc may run across the point
        // where atan2 jumps. From 5.5 to 7.0, an angle of 0.2 gives -5.3, then 0.98, which lies
        // within the span of 1.5. The end angle must not be smaller than the start.
        float relative = std::fmod(angle - from, 6.2831853f);
        if (relative < 0.0f) relative += 6.2831853f;
        if (relative <= span) return std::fabs(offset.Length() - radius) - 0.5f * width;
        // Beyond the span the nearest part of the arc is one of its two ends, and measuring from
        // those points makes the round caps. The sine is negated for the same reason as the angle
        // above.
        const coreVector2 start = centre + coreVector2(std::cos(from), -std::sin(from)) * radius;
        const coreVector2 end = centre + coreVector2(std::cos(to), -std::sin(to)) * radius;
        return std::min((point - start).Length(), (point - end).Length()) - 0.5f * width;
    };
}

texgenShape Union(texgenShape a, texgenShape b)
{
    // The smaller distance wins, so a point inside either shape is inside the union.
    return [=](const coreVector2& point)
    { return std::min(a(point), b(point)); };
}

texgenShape Subtract(texgenShape a, texgenShape b)
{
    // Negating b turns it inside out, so a point must be inside a and outside b to remain. With a
    // = -5 and b = -2 the result is 2, which is outside.
    return [=](const coreVector2& point)
    { return std::max(a(point), -b(point)); };
}
} // namespace texgenShapes

// The canvas holds premultiplied colour, and the drawing methods keep it so until CreateSurface
// converts it back. The cast comes before the product so that large sizes are not multiplied as
// int. A size of 0 x 0 is valid and makes the loops over the pixels do nothing.
texgenCanvas::texgenCanvas(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_pixels(static_cast<std::size_t>(width) * height)
{
}

void texgenCanvas::Paint(const std::function<texgenColor(const coreVector2& point)>& painter)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
        {
            const texgenColor color = painter(coreVector2(x + 0.5f, y + 0.5f));
            const float alpha = Clamp01(color.w);
            At(x, y) = coreVector4(Clamp01(color.x) * alpha, Clamp01(color.y) * alpha, Clamp01(color.z) * alpha, alpha);
        }
}

void texgenCanvas::Fill(const texgenShape& shape, const std::function<texgenColor(const coreVector2& point)>& painter, float feather)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
        {
            const coreVector2 point(x + 0.5f, y + 0.5f);
            // Turns distance into coverage: an edge running through the pixel centre gives 0.5,
            // and the ramp reaches 1 and 0 half a feather inside and outside. A feather of 4 fades
            // from distance -2 to 2. The feather must be above zero.
            const float coverage = Clamp01(0.5f - shape(point) / feather);
            // The painter is called just for pixels the shape touches, so a costly painter costs
            // nothing elsewhere.
            if (coverage > 0.0f) Over(&At(x, y), painter(point), coverage);
        }
}

void texgenCanvas::Fill(const texgenShape& shape, const texgenColor& color, float feather)
{
    Fill(
        shape, [&](const coreVector2&)
        { return color; },
        feather);
}

void texgenCanvas::Blur(std::vector<float>* values, float radius) const
{
    // Three box passes per axis come close to a Gaussian.
    const int half = std::max(1, static_cast<int>(std::lround(radius * 0.6f)));
    std::vector<float> line;
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int axis = 0; axis < 2; ++axis)
        {
            const int count = axis == 0 ? m_width : m_height, lines = axis == 0 ? m_height : m_width;
            line.assign(static_cast<std::size_t>(count), 0.0f);
            for (int l = 0; l < lines; ++l)
            {
                const auto index = [&](int i)
                { return axis == 0 ? static_cast<std::size_t>(l) * m_width + i : static_cast<std::size_t>(i) * m_width + l; };
                // The sum is the window around sample 0; it then slides by adding one sample and
                // dropping one, so the cost does not grow with the radius. Samples beyond the
                // border count as zero while the divisor stays the same, so values fade towards
                // the canvas edge.
                float sum = 0.0f;
                for (int i = -half; i <= half; ++i)
                    if (i >= 0 && i < count) sum += (*values)[index(i)];
                for (int i = 0; i < count; ++i)
                {
                    // Results go to a separate line because the original value at i - half is
                    // still needed for the subtraction below; writing in place would subtract
                    // blurred values.
                    line[static_cast<std::size_t>(i)] = sum / static_cast<float>(2 * half + 1);
                    if (i + half + 1 < count) sum += (*values)[index(i + half + 1)];
                    if (i - half >= 0) sum -= (*values)[index(i - half)];
                }
                for (int i = 0; i < count; ++i) (*values)[index(i)] = line[static_cast<std::size_t>(i)];
            }
        }
    }
}

void texgenCanvas::Glow(const texgenShape& shape, const texgenColor& color, float radius)
{
    std::vector<float> coverage(m_pixels.size());
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) coverage[static_cast<std::size_t>(y) * m_width + x] = Clamp01(0.5f - shape(coreVector2(x + 0.5f, y + 0.5f)));
    Blur(&coverage, radius);
    for (std::size_t i = 0u; i < m_pixels.size(); ++i)
    {
        const float amount = Clamp01(coverage[i] * color.w);
        coreVector4& pixel = m_pixels[i];
        // Light adds to what is below, and makes an empty pixel as opaque as the light is strong.
        pixel.x = std::min(1.0f, pixel.x + color.x * amount);
        pixel.y = std::min(1.0f, pixel.y + color.y * amount);
        pixel.z = std::min(1.0f, pixel.z + color.z * amount);
        pixel.w = std::min(1.0f, pixel.w + amount);
        // Premultiplied colour may not exceed its alpha, or dividing by alpha in CreateSurface
        // would push it past 1. A glow colour brighter than 1 would otherwise break that.
        pixel.x = std::min(pixel.x, pixel.w);
        pixel.y = std::min(pixel.y, pixel.w);
        pixel.z = std::min(pixel.z, pixel.w);
    }
}

float texgenCanvas::Text(const std::string& font, const std::string& text, const coreVector2& centre, float height, float maximumWidth, const texgenColor& color, float glow)
{
    // SDL_ttf's point size is close to the cap height times 1.4 for most display fonts; the
    // size is then lowered until the text fits.
    int size = std::max(4, static_cast<int>(std::lround(height)));
    TTF_Font* face = nullptr;
    int width = 0, rows = 0;
    for (;;)
    {
        face = TTF_OpenFont(font.c_str(), size);
        if (!face) return 0.0f;
        TTF_SizeUTF8(face, text.c_str(), &width, &rows);
        if (width <= maximumWidth || size <= 4) break;
        TTF_CloseFont(face);
        // Scales the size by how far the text overshoots, then measures again, as widths do not
        // follow the size exactly. Size 40 with a width of 300 and a limit of 200 becomes 26.
        // Rounding down makes each try smaller, so the loop ends; at size 4 the text is accepted
        // even if it is too wide.
        size = std::max(4, static_cast<int>(static_cast<float>(size) * maximumWidth / static_cast<float>(width)));
    }
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(face, text.c_str(), SDL_Color{255, 255, 255, 255});
    // The visible letters sit between the ascent line and the base line; centre on them.
    const int ascent = TTF_FontAscent(face);
    TTF_CloseFont(face);
    if (!rendered) return 0.0f;
    SDL_Surface* pixels = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!pixels) return 0.0f;

    const int capHeight = static_cast<int>(static_cast<float>(ascent) * 0.72f);
    const int left = static_cast<int>(std::lround(centre.x - 0.5f * static_cast<float>(pixels->w)));
    // Puts the middle of the capital letters on the centre, taking 0.72 of the ascent as their
    // height. With ascent 20 and centre 100, capHeight is 14 and top is 87, so the base line falls
    // at 107 and the capitals start at 93.
    const int top = static_cast<int>(std::lround(centre.y - static_cast<float>(ascent) + 0.5f * static_cast<float>(capHeight)));
    std::vector<float> coverage(m_pixels.size(), 0.0f);
    for (int y = 0; y < pixels->h; ++y)
        for (int x = 0; x < pixels->w; ++x)
        {
            const int tx = left + x, ty = top + y;
            if (tx < 0 || ty < 0 || tx >= m_width || ty >= m_height) continue;
            const std::uint8_t* pixel = static_cast<const std::uint8_t*>(pixels->pixels) + static_cast<std::size_t>(y) * pixels->pitch + 4u * static_cast<std::size_t>(x);
            // The text is rendered in white, so its alpha byte alone is the coverage; the
            // requested colour comes in when it is composited below.
            coverage[static_cast<std::size_t>(ty) * m_width + tx] = static_cast<float>(pixel[3]) / 255.0f;
        }
    SDL_FreeSurface(pixels);

    if (glow > 0.0f)
    {
        std::vector<float> blurred = coverage;
        Blur(&blurred, glow);
        for (std::size_t i = 0u; i < m_pixels.size(); ++i)
        {
            // The gain of 1.6 makes up for what the blur takes from thin strokes, and the cap of
            // 0.85 keeps the glow from hiding the background fully. A blurred value of 0.3 gives
            // 0.41; from 0.625 upwards it stays at 0.85.
            const float amount = Clamp01(blurred[i] * 1.6f) * 0.85f;
            Over(&m_pixels[i], texgenColor(color.x, color.y, color.z, 1.0f), amount * color.w);
        }
    }
    for (std::size_t i = 0u; i < m_pixels.size(); ++i)
    {
        // The letters themselves are lighter than their glow, so they stay readable on it.
        if (coverage[i] > 0.0f) Over(&m_pixels[i], glow > 0.0f ? texgenColor(0.5f + 0.5f * color.x, 0.5f + 0.5f * color.y, 0.5f + 0.5f * color.z, color.w) : color, coverage[i]);
    }
    return static_cast<float>(width);
}

void texgenCanvas::Draw(const texgenCanvas& other, int left, int top)
{
    for (int y = 0; y < other.m_height; ++y)
        for (int x = 0; x < other.m_width; ++x)
        {
            const int tx = left + x, ty = top + y;
            if (tx < 0 || ty < 0 || tx >= m_width || ty >= m_height) continue;
            const coreVector4& source = other.At(x, y);
            coreVector4& target = At(tx, ty);
            // The source is already premultiplied, so it is added as it is; multiplying it by its
            // alpha again would darken soft edges.
            target = source + target * (1.0f - source.w);
        }
}

texgenCanvas texgenCanvas::Scaled(int width, int height) const
{
    texgenCanvas result(width, height);
    const float sx = static_cast<float>(m_width) / width, sy = static_cast<float>(m_height) / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Averages the source pixels under the target pixel (at least the nearest one).
            const int x0 = static_cast<int>(x * sx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
            const int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
            coreVector4 sum;
            int count = 0;
            for (int v = y0; v < std::min(y1, m_height); ++v)
                for (int u = x0; u < std::min(x1, m_width); ++u)
                {
                    // Averaging premultiplied values keeps the colour of transparent pixels from
                    // bleeding into the edges.
                    sum = sum + At(u, v);
                    ++count;
                }
            result.At(x, y) = count ? sum / static_cast<float>(count) : coreVector4();
        }
    return result;
}

SDL_Surface* texgenCanvas::CreateSurface(bool opaque) const
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, m_width, m_height, opaque ? 24 : 32, opaque ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    for (int y = 0; y < m_height; ++y)
    {
        // SDL may pad rows, so each row is found by the pitch and not by width times pixel size.
        std::uint8_t* row = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
        for (int x = 0; x < m_width; ++x)
        {
            const coreVector4& pixel = At(x, y);
            // Opaque output shows the pixel over black; otherwise the colour is un-premultiplied.
            const float alpha = Clamp01(pixel.w);
            // For example, a stored red of 0.25 at alpha 0.5 is written as 0.5, byte 128, with
            // alpha; in opaque output it stays 0.25, byte 64. The test for zero alpha avoids a
            // division by zero.
            const float scale = opaque || alpha <= 0.0f ? 1.0f : 1.0f / alpha;
            const std::uint8_t channels[4] = {
                static_cast<std::uint8_t>(std::lround(Clamp01(pixel.x * scale) * 255.0f)),
                static_cast<std::uint8_t>(std::lround(Clamp01(pixel.y * scale) * 255.0f)),
                static_cast<std::uint8_t>(std::lround(Clamp01(pixel.z * scale) * 255.0f)),
                static_cast<std::uint8_t>(std::lround(alpha * 255.0f)),
            };
            std::memcpy(row + static_cast<std::size_t>(x) * (opaque ? 3u : 4u), channels, opaque ? 3u : 4u);
        }
    }
    return surface;
}

std::string texgenCanvas::Save(const std::string& path, bool opaque) const
{
    SDL_Surface* surface = CreateSurface(opaque);
    if (!surface) return std::string("no surface (SDL: ") + SDL_GetError() + ")";
    const int result = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    return result == 0 ? std::string() : std::string("could not write ") + path + " (SDL: " + SDL_GetError() + ")";
}

float texgenNoise(float x, float y, unsigned seed)
{
    // A period of 0 turns the wrapping off.
    return texgenTiledNoise(x, y, 0, seed);
}

float texgenTiledNoise(float x, float y, int period, unsigned seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    // The fractions are taken before the corners are wrapped, as wrapping changes which lattice
    // values are read but not the place within the cell.
    const float tx = Smooth(x - fx), ty = Smooth(y - fy);
    std::int32_t x0 = static_cast<std::int32_t>(fx), y0 = static_cast<std::int32_t>(fy);
    std::int32_t x1 = x0 + 1, y1 = y0 + 1;
    if (period > 0)
    {
        const auto wrap = [period](std::int32_t value)
        { return ((value % period) + period) % period; };
        x0 = wrap(x0), x1 = wrap(x1), y0 = wrap(y0), y1 = wrap(y1);
    }
    const float a = Lattice(x0, y0, seed), b = Lattice(x1, y0, seed), c = Lattice(x0, y1, seed), d = Lattice(x1, y1, seed);
    // Blends along x on both rows of the cell, then between the rows along y.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float texgenFractal(float x, float y, unsigned seed, int octaves)
{
    float sum = 0.0f, weight = 1.0f, total = 0.0f, scale = 1.0f;
    for (int octave = 0; octave < octaves; ++octave)
    {
        // Each octave gets its own seed; with a shared one, all octaves would read the same
        // lattice value at the origin and line up there.
        sum += weight * texgenNoise(x * scale, y * scale, seed + static_cast<unsigned>(octave) * 101u);
        total += weight;
        weight *= 0.5f;
        scale *= 2.0f;
    }
    // Dividing by the sum of the weights, 1.75 for three octaves, keeps the result in 0..1. At
    // least one octave is needed, as none would divide zero by zero.
    return sum / total;
}
