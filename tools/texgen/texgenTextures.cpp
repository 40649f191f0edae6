// The game's textures. The look is a neon night club: light glyphs on dark glass for buttons
// and icons (the menu tints them), soft white alpha for effects, glowing drinks and a dark tiled
// floor whose colours come from the floor's own palette (the floor texture is grey, so the
// tile colour shows through it). Sizes follow how large each is drawn on a 1080-line screen.
#include "tools/texgen/texgenTextures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
using namespace texgenShapes;
using Point = coreVector2;

// Builds the list of texture recipes and paints one of them into a fresh canvas on request.
// GameTextures pairs a file name, a size and a flag with a closure, and DrawTexture later makes
// the canvas and runs that closure, so nothing is drawn while the list is built. Drawings either
// combine distance shapes, laid out in unit coordinates and scaled by Frame, or compute a colour
// per pixel through Paint. Layers go down back to front, so the order of Glow, Fill, Draw and Text
// calls is part of the picture. The font path travels through DrawTexture to the closures that
// write text.
constexpr float PI = std::numbers::pi_v<float>;

// The dance floor's six colours.
const texgenColor GOLD(1.0f, 0.824f, 0.392f, 1.0f);
const texgenColor ORANGE(1.0f, 0.443f, 0.227f, 1.0f);
const texgenColor RED(1.0f, 0.275f, 0.275f, 1.0f);
const texgenColor PURPLE(0.71f, 0.333f, 1.0f, 1.0f);
const texgenColor BLUE(0.102f, 0.702f, 1.0f, 1.0f);
const texgenColor GREEN(0.118f, 0.745f, 0.353f, 1.0f);
// The order matters beyond looks: the logo blends neighbouring entries from left to right and the
// game icon picks entries by index. The array copies the constants above, so it has to stay below
// them, because objects in one source file are initialised in the order they are defined.
const texgenColor PALETTE[6] = {GOLD, ORANGE, RED, PURPLE, BLUE, GREEN};
const texgenColor WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const texgenColor BLACK(0.0f, 0.0f, 0.0f, 1.0f);

// Multiplies the alpha the colour already has instead of replacing it, so a colour at 0.5 asked
// for 0.55 ends at 0.275.
texgenColor WithAlpha(const texgenColor& color, float alpha)
{
    return texgenColor(color.x, color.y, color.z, color.w * alpha);
}

// Blends all four channels, alpha included. Because t is clamped, callers may pass sums that
// overshoot: DrawRock hands in base * 1.2 - 0.1, which is negative for a small base and then
// simply gives colour a.
texgenColor Mix(const texgenColor& a, const texgenColor& b, float t)
{
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// Also works with from greater than to, which turns it into a falling ramp, and many callers rely
// on that. SmoothStep(1.0, 0.2, r) is 0 at r = 1, 0.5 at r = 0.6 and 1 from r = 0.2 inwards. The
// two limits must differ, or the division has a zero divisor.
float SmoothStep(float from, float to, float value)
{
    const float t = std::clamp((value - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Shapes are laid out in a unit square and scaled to the canvas.
struct Frame
{
    // Pixels per unit, the same on both axes so that circles stay round. Square pictures use the
    // canvas width; wide ones such as the controller use the height, and their x then runs past 1.
    float size;
    Point Map(float x, float y) const { return Point(x * size, y * size); }
};

// A glyph made of shapes in unit coordinates; drawn light with a soft glow behind it.
void DrawGlyph(texgenCanvas* canvas, const texgenShape& glyph, const texgenColor& color, float glow)
{
    // The glow goes first so that the solid glyph covers its inner part and leaves the soft edge
    // around it.
    canvas->Glow(glyph, WithAlpha(color, 0.55f), glow);
    canvas->Fill(glyph, color);
}

// The picture button's body: dark glass with a light rim, the glyph in the middle.
void DrawButton(texgenCanvas* canvas, const std::function<texgenShape(const Frame&)>& glyph)
{
    const Frame frame{static_cast<float>(canvas->GetWidth())};
    const float s = frame.size;
    // The body reaches from 0.06 to 0.94 of the canvas. The margin of 0.06 leaves room for the
    // glow of 0.04; a bigger body or a wider glow would run into the canvas border.
    const texgenShape body = RoundBox(frame.Map(0.5f, 0.5f), Point(0.44f * s, 0.44f * s), 0.16f * s);
    canvas->Glow(body, texgenColor(0.55f, 0.75f, 1.0f, 0.35f), 0.04f * s);
    // The callback receives pixel positions, hence the division by s: the glass is lightest at the
    // top row and darkest at the bottom.
    canvas->Fill(body, [&](const Point& p)
                 { return Mix(texgenColor(0.16f, 0.14f, 0.26f, 0.92f), texgenColor(0.04f, 0.03f, 0.08f, 0.95f), p.y / s); });
    // A faint sheen over the upper half of the glass.
    canvas->Fill(Subtract(RoundBox(frame.Map(0.5f, 0.3f), Point(0.38f * s, 0.16f * s), 0.12f * s), Circle(frame.Map(0.5f, 1.25f), 0.82f * s)), texgenColor(1.0f, 1.0f, 1.0f, 0.06f), 0.03f * s);
    // The rim is the body minus a smaller box, which leaves a band 0.035 wide, about 3.4 pixels on
    // a 96 pixel button. It is drawn after the glass and the sheen so that neither tints it.
    canvas->Fill(Subtract(body, RoundBox(frame.Map(0.5f, 0.5f), Point(0.405f * s, 0.405f * s), 0.13f * s)), texgenColor(0.92f, 0.95f, 1.0f, 0.95f));
    DrawGlyph(canvas, glyph(frame), WHITE, 0.05f * s);
}

// Two strokes that share the point (-0.06, 0.15), the lowest one, since y grows downwards. Scale
// moves the points but not the stroke width, so a smaller check mark keeps its thickness.
texgenShape Check(const Frame& f, float cx, float cy, float scale, float width)
{
    return Union(Capsule(f.Map(cx - 0.2f * scale, cy + 0.0f * scale), f.Map(cx - 0.06f * scale, cy + 0.15f * scale), width * f.size), Capsule(f.Map(cx - 0.06f * scale, cy + 0.15f * scale), f.Map(cx + 0.22f * scale, cy - 0.16f * scale), width * f.size));
}

texgenShape Cross(const Frame& f, float cx, float cy, float half, float width)
{
    return Union(Capsule(f.Map(cx - half, cy - half), f.Map(cx + half, cy + half), width * f.size), Capsule(f.Map(cx - half, cy + half), f.Map(cx + half, cy - half), width * f.size));
}

// Takes its points in unit coordinates, and from must differ from to, as the direction comes from
// normalising their difference. Head is the length of the tip, whose base is 0.8 times that to
// either side. From (0.54, 0.5) to (0.8, 0.5) with a head of 0.14, the base lies at x = 0.66 and
// its corners at y = 0.388 and 0.612.
texgenShape Arrow(const Frame& f, Point from, Point to, float width, float head)
{
    const Point direction = (to - from).Normalized();
    const Point side(-direction.y, direction.x);
    const Point base = to - direction * head;
    const texgenShape tip = Polygon({f.Map(to.x, to.y), f.Map(base.x + side.x * head * 0.8f, base.y + side.y * head * 0.8f), f.Map(base.x - side.x * head * 0.8f, base.y - side.y * head * 0.8f)});
    // The shaft runs 0.02 past the base into the tip. If both ended on the same line, a soft-edged
    // fill could show a seam there.
    return Union(Capsule(f.Map(from.x, from.y), f.Map(base.x + direction.x * 0.02f, base.y + direction.y * 0.02f), width * f.size), tip);
}

// Walks round the centre in 2 * points steps, with even corners on the outer radius and odd ones
// on the inner. The start at minus a quarter turn points the first corner up, as y grows
// downwards. Five points give a corner every 36 degrees; turn adds radians to that.
texgenShape Star(const Frame& f, float cx, float cy, float outer, float inner, int points, float turn = 0.0f)
{
    std::vector<Point> corners;
    for (int i = 0; i < 2 * points; ++i)
    {
        const float angle = turn - PI / 2.0f + PI * static_cast<float>(i) / static_cast<float>(points);
        const float radius = i % 2 ? inner : outer;
        corners.push_back(f.Map(cx + std::cos(angle) * radius, cy + std::sin(angle) * radius));
    }
    return Polygon(corners);
}

// The parts overlap on purpose so that their union reads as one silhouette: at scale 1 the stem
// covers y from 0.06 to 0.24, the bowl ends at 0.115 and the base starts at 0.225. When moving one
// part, keep these overlaps or the cup falls into pieces.
texgenShape Cup(const Frame& f, float cx, float cy, float scale)
{
    const auto at = [&](float x, float y)
    { return f.Map(cx + x * scale, cy + y * scale); };
    texgenShape bowl = Polygon({at(-0.24f, -0.26f), at(0.24f, -0.26f), at(0.2f, -0.02f), at(0.08f, 0.08f), at(-0.08f, 0.08f), at(-0.2f, -0.02f)});
    // The circle rounds off the underside of the angular bowl and reaches below its flat bottom,
    // from 0.08 down to 0.115.
    bowl = Union(bowl, Circle(at(0.0f, -0.04f), 0.155f * scale * f.size));
    const texgenShape handles = Union(Ring(at(-0.22f, -0.14f), 0.085f * scale * f.size, 0.045f * scale * f.size), Ring(at(0.22f, -0.14f), 0.085f * scale * f.size, 0.045f * scale * f.size));
    const texgenShape stem = RoundBox(at(0.0f, 0.15f), Point(0.04f * scale * f.size, 0.09f * scale * f.size), 0.01f * f.size);
    const texgenShape base = RoundBox(at(0.0f, 0.26f), Point(0.16f * scale * f.size, 0.035f * scale * f.size), 0.02f * scale * f.size);
    return Union(Union(bowl, handles), Union(stem, base));
}

// Stays left of x = 0.48, which leaves the right half free for the sound waves that the audio
// icons add around (0.5, 0.5).
texgenShape Speaker(const Frame& f)
{
    return Polygon({f.Map(0.16f, 0.38f), f.Map(0.3f, 0.38f), f.Map(0.48f, 0.2f), f.Map(0.48f, 0.8f), f.Map(0.3f, 0.62f), f.Map(0.16f, 0.62f)});
}

// Each tooth takes four corners, two on the outer radius and two on the inner one, 11.25 degrees
// apart. The shift by half a step centres the first tooth on angle 0: its outer corners lie at
// about -5.6 and +5.6 degrees. The hole is cut last, at 0.3 of the radius.
texgenShape Gear(const Frame& f, float cx, float cy, float radius)
{
    std::vector<Point> corners;
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i)
    {
        const float angle = 2.0f * PI * (static_cast<float>(i) - 0.5f) / static_cast<float>(teeth * 4);
        const float r = (i % 4 == 0 || i % 4 == 1) ? radius : radius * 0.76f;
        corners.push_back(f.Map(cx + std::cos(angle) * r, cy + std::sin(angle) * r));
    }
    return Subtract(Polygon(corners), Circle(f.Map(cx, cy), 0.3f * radius * f.size));
}

// Three bars standing on the line y = bottom, with heights of 0.28, 0.5 and 0.38 times scale. A
// box is placed by its centre and half size, so each centre is raised by its own half height. The
// group's middle is left + 0.22 * scale, which is what callers need for centring: 0.328 + 0.22 *
// 0.8 = 0.504.
texgenShape Bars(const Frame& f, float left, float bottom, float scale)
{
    texgenShape bars = RoundBox(f.Map(left + 0.07f * scale, bottom - 0.14f * scale), Point(0.06f * scale * f.size, 0.14f * scale * f.size), 0.02f * f.size);
    bars = Union(bars, RoundBox(f.Map(left + 0.22f * scale, bottom - 0.25f * scale), Point(0.06f * scale * f.size, 0.25f * scale * f.size), 0.02f * f.size));
    return Union(bars, RoundBox(f.Map(left + 0.37f * scale, bottom - 0.19f * scale), Point(0.06f * scale * f.size, 0.19f * scale * f.size), 0.02f * f.size));
}

texgenShape Lines(const Frame& f, float left, float top, float width, int count)
{
    // Union needs a shape to start from, so the first row's dot is made here and the loop lays the
    // same dot over it without changing the outline. A count of 0 therefore still gives one dot.
    texgenShape lines = Circle(f.Map(left, top), 0.035f * f.size);
    for (int i = 0; i < count; ++i)
    {
        const float y = top + 0.13f * static_cast<float>(i);
        lines = Union(lines, Union(Circle(f.Map(left, y), 0.035f * f.size), Capsule(f.Map(left + 0.1f, y), f.Map(left + width, y), 0.06f * f.size)));
    }
    return lines;
}

// A plain icon: the glyph with a glow, no body (the menu tints it).
void DrawIcon(texgenCanvas* canvas, const std::function<texgenShape(const Frame&)>& glyph)
{
    const Frame frame{static_cast<float>(canvas->GetWidth())};
    DrawGlyph(canvas, glyph(frame), WHITE, 0.06f * frame.size);
}

// A tiling grey floor tile: a raised glass panel with a bevelled edge and a dark joint. The
// height drives the normal map, the shade the colour texture.
float TileHeight(const Point& uv)
{
    // Distance to the nearest side of the tile, from 0 on the joint to 0.5 in the middle. With 256
    // pixels the bevel below rises from about pixel 3 to pixel 18.
    const float edge = std::min(std::min(uv.x, 1.0f - uv.x), std::min(uv.y, 1.0f - uv.y));
    const float bevel = SmoothStep(0.012f, 0.07f, edge);
    // The noise has to repeat after exactly one tile, so its period equals the factor on uv: 16
    // cells with period 16, 32 with 32. Changing one without the other would show seams between
    // tiles.
    const float grain = texgenTiledNoise(uv.x * 16.0f, uv.y * 16.0f, 16, 7u) * 0.5f + texgenTiledNoise(uv.x * 32.0f, uv.y * 32.0f, 32, 8u) * 0.25f;
    // The grain is scaled by the bevel as well, so the joint stays at height 0 on all four sides
    // and neighbouring tiles meet at the same level.
    return bevel + 0.05f * grain * bevel;
}

void DrawBackground(texgenCanvas* canvas)
{
    const float size = static_cast<float>(canvas->GetWidth());
    canvas->Paint(
        [&](const Point& p)
        {
            const Point uv = p / size;
            const float height = TileHeight(uv);
            const float edge = std::min(std::min(uv.x, 1.0f - uv.x), std::min(uv.y, 1.0f - uv.y));
            // Dark frosted glass with a glowing rim: a soft cloud, a diagonal sheen, a bright line
            // just inside the bevel and a black joint between the tiles.
            const float cloud = texgenTiledNoise(uv.x * 4.0f, uv.y * 4.0f, 4, 3u) * 0.6f + texgenTiledNoise(uv.x * 8.0f, uv.y * 8.0f, 8, 4u) * 0.4f;
            // This is 1 in the top-left and bottom-right corners and 0 along the other diagonal,
            // where uv.x + uv.y is 1.
            const float sheen = 0.5f + 0.5f * std::cos((uv.x + uv.y) * PI);
            const float line = std::exp(-std::pow((edge - 0.075f) / 0.012f, 2.0f));
            // The halo fades towards the tile's middle. The test is needed because the exponential
            // grows in the other direction: at the very edge it would be about 2.9 and flood the
            // bevel and the joint with light.
            const float halo = std::exp(-(edge - 0.075f) * 14.0f) * (edge > 0.075f ? 1.0f : 0.0f);
            float shade = 0.3f + 0.14f * cloud + 0.1f * sheen + 0.2f * halo + 0.6f * line;
            // The cap at 1 comes before the height factor, so a bright line cannot lift the joint:
            // at height 0 exactly 15 % of the shade is left, whatever went into it.
            shade = std::min(1.0f, shade) * (0.15f + 0.85f * height);
            return texgenColor(shade, shade, shade * 1.02f, 1.0f);
        });
}

void DrawBackgroundNormals(texgenCanvas* canvas)
{
    // Shares TileHeight with the colour texture, so the lit bevels fall on the painted ones. A
    // change to the height changes both pictures, and they should be generated together.
    const float size = static_cast<float>(canvas->GetWidth());
    canvas->Paint(
        [&](const Point& p)
        {
            const float step = 1.0f / size;
            const Point uv = p / size;
            // Wraps the position into the tile, so a pixel on the border takes its neighbour from
            // the opposite side: x = -1/256 becomes 255/256. Without this the slope would be wrong
            // along the outermost rows and columns.
            const auto height = [&](float x, float y)
            { return TileHeight(Point(x - std::floor(x), y - std::floor(y))); };
            // Multiplying the difference by size turns it into a slope, so the relief looks
            // equally strong at another resolution. The factor 0.02 sets that strength.
            const float dx = (height(uv.x + step, uv.y) - height(uv.x - step, uv.y)) * size * 0.02f;
            // Image rows run down; the map's green points up the texture.
            const float dy = (height(uv.x, uv.y - step) - height(uv.x, uv.y + step)) * size * 0.02f;
            // The normal leans away from rising ground, hence the minus signs. Its components from
            // -1 to 1 are then packed into 0 to 1, so flat ground is stored as (0.5, 0.5, 1).
            const coreVector3 normal = coreVector3(-dx, -dy, 1.0f).Normalized();
            return texgenColor(0.5f + 0.5f * normal.x, 0.5f + 0.5f * normal.y, 0.5f + 0.5f * normal.z, 1.0f);
        });
}

// Bubbles in a drink: small light rings scattered by a fixed pattern.
void DrawBubbles(texgenCanvas* canvas, float top, float bottom, int count, unsigned seed, float alpha)
{
    const float w = static_cast<float>(canvas->GetWidth()), h = static_cast<float>(canvas->GetHeight());
    for (int i = 0; i < count; ++i)
    {
        // The noise is stretched to twice its range and folded back below, which spreads the
        // bubbles more widely than the raw value would. A noise of 0.9 becomes 1.3 and lands at
        // 0.3 of the width; 0.1 becomes -0.3 and lands there too.
        const float x = texgenNoise(static_cast<float>(i) * 7.31f, 0.5f, seed) * 2.0f - 0.5f;
        const float y = texgenNoise(0.5f, static_cast<float>(i) * 5.17f, seed + 1u) * 2.0f - 0.5f;
        const float r = 1.2f + 2.5f * texgenNoise(static_cast<float>(i) * 3.7f, 9.1f, seed + 2u);
        // The centre always lies within the canvas width and between top and bottom, both given as
        // fractions of the height. The radius is in pixels and does not follow the canvas size,
        // and a ring may reach over the band's limits by that radius.
        const Point centre(std::fmod(std::fabs(x) * w, w), top * h + std::fmod(std::fabs(y), 1.0f) * (bottom - top) * h);
        canvas->Fill(Ring(centre, r, 0.9f), texgenColor(1.0f, 1.0f, 1.0f, alpha));
        // A small highlight up and to the left of the middle, which makes the ring read as a
        // sphere.
        canvas->Fill(Circle(centre + Point(-0.3f * r, -0.3f * r), 0.35f * r), texgenColor(1.0f, 1.0f, 1.0f, alpha));
    }
}

// A drink's wrap-around texture: top band (the liquid's surface, v from 0 to rim), side (to
// bottom) and base. The colour of the side runs from top to bottom.
void DrawDrink(texgenCanvas* canvas, float rim, float base, const texgenColor& surface, const texgenColor& upper, const texgenColor& lower, unsigned seed)
{
    const float h = static_cast<float>(canvas->GetHeight()), w = static_cast<float>(canvas->GetWidth());
    canvas->Paint(
        [&](const Point& p)
        {
            const float v = p.y / h;
            // The period of 6 matches the 6 cells across the width, so the left and right borders
            // join where the texture wraps round the glass. The vertical direction needs no such
            // match. Subtracting 0.5 makes the swirl push both ways.
            const float swirl = texgenTiledNoise(p.x / w * 6.0f, v * 5.0f, 6, seed) - 0.5f;
            if (v < rim)
            {
                // The cap: v is the distance from its centre; a light foam ring near the rim.
                const float foam = std::exp(-std::pow((v / rim - 0.88f) / 0.08f, 2.0f));
                // At the foam's peak the surface goes 55 % of the way to white. The blend towards
                // the side's upper colour, around 10 % and varied by the swirl, ties the cap to
                // the liquid below it.
                return Mix(Mix(surface, WHITE, 0.55f * foam), upper, 0.1f + 0.2f * swirl);
            }
            // The underside is one flat dark colour without swirl.
            if (v > base) return Mix(lower, BLACK, 0.35f);
            // Runs from 0 at the rim to 1 at the base, so base must be greater than rim. The swirl
            // then shifts it a little before the blend, which keeps the colour change from being a
            // straight horizontal line.
            const float t = (v - rim) / (base - rim);
            texgenColor color = Mix(upper, lower, SmoothStep(0.0f, 1.0f, t + 0.15f * swirl));
            // Light from inside: brighter in the middle of the front and near the top.
            const float glow = std::exp(-std::pow((p.x / w - 0.5f) / 0.3f, 2.0f)) * 0.18f + (1.0f - t) * 0.12f;
            return Mix(color, WHITE, glow);
        });
}

void DrawCitrusWheel(texgenCanvas* canvas)
{
    const float s = static_cast<float>(canvas->GetWidth());
    const Point centre(0.5f * s, 0.5f * s);
    const texgenColor rind(0.62f, 0.86f, 0.16f, 1.0f), pith(0.94f, 0.98f, 0.8f, 1.0f), flesh(0.78f, 0.95f, 0.32f, 1.0f);
    // The rind fills the whole square, corners included, so the canvas has no empty pixels. The
    // pith circle and the segments are then laid on top.
    canvas->Paint([&](const Point&)
                  { return rind; });
    canvas->Fill(Circle(centre, 0.88f * 0.5f * s), pith);
    for (int i = 0; i < 9; ++i)
    {
        const float angle = 2.0f * PI * static_cast<float>(i) / 9.0f;
        // Nine segments of 40 degrees each. The corners below are pulled in from both limits, by
        // 0.06 radians at the inner end and 0.035 at the outer, and the pith that stays visible
        // between them forms the white walls.
        const float next = angle + 2.0f * PI / 9.0f;
        const float inner = 0.06f * s, outer = 0.39f * s;
        const Point a = centre + Point(std::cos(angle + 0.06f), std::sin(angle + 0.06f)) * inner;
        const Point b = centre + Point(std::cos(angle + 0.035f), std::sin(angle + 0.035f)) * outer;
        // The middle corner is pushed out by 3 %, so five points are enough to suggest a curved
        // outer edge.
        const Point c = centre + Point(std::cos(0.5f * (angle + next)), std::sin(0.5f * (angle + next))) * (outer * 1.03f);
        const Point d = centre + Point(std::cos(next - 0.035f), std::sin(next - 0.035f)) * outer;
        const Point e = centre + Point(std::cos(next - 0.06f), std::sin(next - 0.06f)) * inner;
        canvas->Fill(
            Polygon({a, b, c, d, e}), [&](const Point& p)
            { return Mix(flesh, WHITE, 0.25f * (1.0f - (p - centre).Length() / outer) + 0.15f * texgenNoise(p.x * 0.3f, p.y * 0.3f, 11u)); },
            1.5f);
    }
}

void DrawColaGlass(texgenCanvas* canvas, float rim, float base)
{
    const float w = static_cast<float>(canvas->GetWidth()), h = static_cast<float>(canvas->GetHeight());
    canvas->Paint(
        [&](const Point& p)
        {
            const float u = p.x / w, v = p.y / h;
            // The cap is almost clear so that the drink's surface shows through. Rim and base are
            // the same values that the cola texture uses, so the bands of both textures lie at the
            // same v.
            if (v < rim) return texgenColor(0.9f, 0.95f, 1.0f, 0.12f);
            if (v > base) return texgenColor(0.85f, 0.9f, 1.0f, 0.45f);
            // Two bright streaks where the glass curves towards the light, a frosted lip.
            const float streak = std::exp(-std::pow((u - 0.38f) / 0.025f, 2.0f)) * 0.7f + std::exp(-std::pow((u - 0.45f) / 0.012f, 2.0f)) * 0.5f + std::exp(-std::pow((u - 0.7f) / 0.05f, 2.0f)) * 0.2f;
            // A falling ramp: full at the rim and gone 0.06 further down, which for the cola glass
            // is from v = 0.1738 to 0.2338.
            const float lip = SmoothStep(rim + 0.06f, rim, v) * 0.5f;
            // The parts can add up to more than 1: on the main streak right at the rim they give
            // 0.1 + 0.7 + 0.5 = 1.3, hence the clamp.
            const float alpha = std::clamp(0.1f + streak + lip, 0.0f, 1.0f);
            return texgenColor(0.92f, 0.96f, 1.0f, alpha);
        });
}

void DrawBear(texgenCanvas* canvas)
{
    const float s = static_cast<float>(canvas->GetWidth());
    canvas->Paint(
        [&](const Point& p)
        {
            // The picture holds two halves, one above the other, and v runs from 0 to 1 in each,
            // so both are shaded from light at the top to dark at the bottom. The face further
            // down is drawn in the upper half alone.
            const float v = std::fmod(p.y / s, 0.5f) * 2.0f;
            // Gummy: deep red, lighter where the light comes from above, with a faint sugar grain.
            const float light = std::pow(1.0f - v, 1.5f) * 0.45f;
            const float grain = texgenNoise(p.x * 0.6f, p.y * 0.6f, 21u) * 0.08f;
            return Mix(texgenColor(0.82f, 0.12f, 0.14f, 1.0f), texgenColor(1.0f, 0.6f, 0.55f, 1.0f), light + grain);
        });
    // The face sits on the head's half, at the front (u = 0.5), just above its equator.
    for (const float side : {-1.0f, 1.0f}) canvas->Fill(Circle(Point((0.5f + 0.065f * side) * s, 0.2f * s), 0.022f * s), texgenColor(0.2f, 0.02f, 0.04f, 1.0f));
    // Arc angles count anticlockwise from the right, although y grows downwards. From 1.15 to 1.85
    // times PI is therefore the lower part of the circle, which makes a smile.
    canvas->Fill(Arc(Point(0.5f * s, 0.255f * s), 0.05f * s, 0.012f * s, PI * 1.15f, PI * 1.85f), texgenColor(0.3f, 0.03f, 0.05f, 1.0f));
}

void DrawRock(texgenCanvas* canvas)
{
    const float s = static_cast<float>(canvas->GetWidth());
    canvas->Paint(
        [&](const Point& p)
        {
            const float x = p.x / s * 6.0f, y = p.y / s * 6.0f;
            const float base = texgenFractal(x, y, 31u, 5);
            // The distance of a smooth noise from its middle value is close to 0 along thin
            // winding lines. The seams below are painted where this falls under 0.012.
            const float vein = std::fabs(texgenFractal(x * 0.7f + 3.0f, y * 0.7f, 37u, 4) - 0.5f);
            const float speck = texgenNoise(x * 9.0f, y * 9.0f, 41u);
            // Stretches the contrast: a base below about 0.083 gives the dark colour outright and
            // one above about 0.917 the light one, since Mix clamps the rest.
            texgenColor color = Mix(texgenColor(0.24f, 0.22f, 0.27f, 1.0f), texgenColor(0.62f, 0.58f, 0.6f, 1.0f), base * 1.2f - 0.1f);
            // Fine dark seams, light quartz grains and a few violet ones, like a polished granite.
            color = Mix(color, texgenColor(0.1f, 0.09f, 0.13f, 1.0f), 0.7f * SmoothStep(0.012f, 0.0f, vein));
            const float grain = texgenNoise(x * 14.0f, y * 14.0f, 43u);
            color = Mix(color, texgenColor(0.12f, 0.1f, 0.14f, 1.0f), SmoothStep(0.7f, 0.9f, grain) * 0.6f);
            // One noise serves both kinds of grain, its high end for quartz and its low end for
            // violet, so the two never share a pixel. The strength grows from 0 at the threshold,
            // which avoids hard outlines: a speck of 0.9 blends in 40 %.
            if (speck > 0.8f) color = Mix(color, texgenColor(0.95f, 0.92f, 0.85f, 1.0f), (speck - 0.8f) * 4.0f);
            if (speck < 0.12f) color = Mix(color, texgenColor(0.55f, 0.35f, 0.85f, 1.0f), (0.12f - speck) * 5.0f);
            return color;
        });
}

// Draws text in white with a glow into its own layer, then colours it left to right through the
// palette, for the game's logo.
void DrawGameLogo(texgenCanvas* canvas, const std::string& font)
{
    const float w = static_cast<float>(canvas->GetWidth()), h = static_cast<float>(canvas->GetHeight());
    // A dark halo first, so the word reads over the bright floor too.
    texgenCanvas shadow(canvas->GetWidth(), canvas->GetHeight());
    // Placed 0.02 of the height lower than the word, about 8 pixels on the 384 pixel picture, so
    // the dark shape shows mostly beneath the letters.
    shadow.Text(font, "Vellunor", Point(0.5f * w, 0.45f * h), 0.62f * h, 0.9f * w, texgenColor(0.02f, 0.0f, 0.06f, 0.75f), 0.05f * h);
    canvas->Draw(shadow, 0, 0);
    // The word needs a layer of its own because the loop below recolours all pixels it finds. Run
    // on the main canvas, it would colour the dark halo too.
    texgenCanvas word(canvas->GetWidth(), canvas->GetHeight());
    word.Text(font, "Vellunor", Point(0.5f * w, 0.43f * h), 0.62f * h, 0.9f * w, WHITE, 0.035f * h);
    for (int y = 0; y < canvas->GetHeight(); ++y)
        for (int x = 0; x < canvas->GetWidth(); ++x)
        {
            coreVector4& pixel = word.At(x, y);
            // Maps the part from 10 % to 90 % of the width onto 0 to 5, the five steps between six
            // colours. The middle of the picture gives 2.5, which is half way between RED and
            // PURPLE; pixels outside that part keep the first or last colour.
            const float t = std::clamp((static_cast<float>(x) / w - 0.1f) / 0.8f, 0.0f, 1.0f) * 5.0f;
            // At the right end t is exactly 5. The cap at 4 keeps index + 1 inside the palette,
            // and the blend factor of 1 then gives the last colour.
            const int index = std::min(4, static_cast<int>(t));
            const texgenColor color = Mix(PALETTE[index], PALETTE[index + 1], t - static_cast<float>(index));
            // The letters keep a light edge towards the top; the glow takes the full colour.
            const float core = pixel.w > 0.0f ? std::clamp((pixel.x / std::max(pixel.w, 1e-4f) - 0.5f) * 2.0f, 0.0f, 1.0f) : 0.0f;
            // The white share in the letters rises from 0.15 at 45 % of the height to 0.5 at 20 %
            // and above.
            const float light = core * (0.15f + 0.35f * SmoothStep(0.45f * h, 0.2f * h, static_cast<float>(y)));
            const texgenColor tint = Mix(color, WHITE, light);
            // Canvas pixels hold colour already multiplied by alpha. That is why the code divides
            // by w above to read the letter's brightness and multiplies by w here; leaving this
            // out would give the soft edges too much colour.
            pixel = coreVector4(tint.x * pixel.w, tint.y * pixel.w, tint.z * pixel.w, pixel.w);
        }
    canvas->Draw(word, 0, 0);
    // Six floor tiles under the word.
    for (int i = 0; i < 6; ++i)
    {
        // Subtracting 2.5 centres the row of six: the tile centres run from 0.2875 to 0.7125 of
        // the width. Tiles are 0.072 wide at a spacing of 0.085, which leaves gaps of about 10
        // pixels.
        const Point centre((0.5f + (static_cast<float>(i) - 2.5f) * 0.085f) * w, 0.86f * h);
        const texgenShape tile = RoundBox(centre, Point(0.036f * w, 0.045f * h), 0.012f * w);
        canvas->Glow(tile, WithAlpha(PALETTE[i], 0.8f), 0.03f * h);
        canvas->Fill(tile, Mix(PALETTE[i], WHITE, 0.2f));
    }
}

// The online service's mark: a lightning bolt in a ring (our own drawing).
texgenShape Bolt(const Frame& f, float cx, float cy, float scale)
{
    const auto at = [&](float x, float y)
    { return f.Map(cx + x * scale, cy + y * scale); };
    // All corners lie within about 0.35 of the centre at scale 1, so the bolt stays clear of the
    // ring that DrawJolt puts at 0.4.
    return Polygon({at(0.06f, -0.34f), at(-0.2f, 0.05f), at(-0.02f, 0.05f), at(-0.09f, 0.34f), at(0.2f, -0.07f), at(0.02f, -0.07f)});
}

void DrawJolt(texgenCanvas* canvas, float cx, float cy, float size)
{
    // The centre and size arrive in pixels. Dividing by size gives the units that Map scales back,
    // so the mark can sit anywhere on a larger canvas, and x may well be above 1.
    const Frame frame{size};
    const float x = cx / size, y = cy / size;
    const texgenShape disc = Circle(frame.Map(x, y), 0.46f * size);
    canvas->Glow(disc, WithAlpha(GREEN, 0.5f), 0.06f * size);
    canvas->Fill(disc, [&](const Point& p)
                 { return Mix(texgenColor(0.3f, 0.95f, 0.45f, 1.0f), texgenColor(0.05f, 0.5f, 0.2f, 1.0f), (p.y - cy) / size + 0.5f); });
    canvas->Fill(Ring(frame.Map(x, y), 0.4f * size, 0.035f * size), texgenColor(0.9f, 1.0f, 0.9f, 0.8f));
    canvas->Fill(Bolt(frame, x, y, 1.0f), texgenColor(0.05f, 0.12f, 0.06f, 1.0f));
}

// The menu lays a button over the right end of this picture and the edge of a box just inside
// its left end (options page, guest dialog), and labels just over the top of its middle: the
// mark and the word keep to the part between, about 10 % to 83 % of its width.
void DrawServiceLogo(texgenCanvas* canvas, const std::string& font)
{
    const float w = static_cast<float>(canvas->GetWidth()), h = static_cast<float>(canvas->GetHeight());
    const float left = 0.115f * w, right = 0.825f * w;
    const float mark = 0.84f * h, gap = 0.16f * h;

    // The word's width first, to centre mark and word together in their part.
    texgenCanvas word(canvas->GetWidth(), canvas->GetHeight());
    // The last length is the room left for the word beside the mark: on the 736 by 92 picture
    // 522.56 - 77.28 - 14.72 = 430.56 pixels. Text returns the width it really used, and the layer
    // keeps the word centred until its place is known.
    const float wordWidth = word.Text(font, "Game Jolt", Point(0.5f * w, 0.5f * h), 0.7f * h, right - left - mark - gap, WHITE);
    const float start = 0.5f * (left + right) - 0.5f * (mark + gap + wordWidth);
    DrawJolt(canvas, start + 0.5f * mark, 0.5f * h, mark);
    // The word sits in the middle of its layer, so the layer moves by the difference between the
    // wanted centre and the canvas centre. For a word 200 pixels wide, start is 199.92, the wanted
    // centre 391.92 and the shift 23.92, rounded to 24 because Draw takes whole pixels.
    canvas->Draw(word, static_cast<int>(std::lround(start + mark + gap + 0.5f * wordWidth - 0.5f * w)), 0);
}

// The intro shows "MADE BY" over the upper half of this picture: the mark and the name keep to
// its lower half, side by side.
void DrawMakerLogo(texgenCanvas* canvas, const std::string& font)
{
    const float w = static_cast<float>(canvas->GetWidth()), h = static_cast<float>(canvas->GetHeight());
    // One unit is the canvas height here, so on the 512 by 256 picture the middle lies at x = 1.
    // The name's width is divided by h below to bring it into the same unit.
    const Frame frame{h};
    const float middle = 0.74f, half = 0.2f, gap = 0.07f;
    const float nameHeight = 0.4f;

    // The name's width first, to centre mark and name together.
    texgenCanvas name(canvas->GetWidth(), canvas->GetHeight());
    const float nameWidth = name.Text(font, "Tolvik", Point(0.5f * w, middle * h), nameHeight * h, 0.6f * w, WHITE, 0.02f * h) / h;
    // The diamond moves left by half of name plus gap, and the name's layer moves right by half
    // the diamond plus half the gap. Together this centres the pair with exactly one gap between
    // them. Both formulas have to change together.
    const float cx = 0.5f * w / h - 0.5f * (nameWidth + gap);

    // A diamond with a T cut out of it, left of the name.
    const texgenShape diamond = Polygon({frame.Map(cx, middle - half), frame.Map(cx + half, middle), frame.Map(cx, middle + half), frame.Map(cx - half, middle)});
    // The T is a hole cut out of the diamond, not a dark shape painted on it, so whatever lies
    // beneath shows through. Its crossbar and stem overlap, which makes them one hole.
    const texgenShape letter = Union(RoundBox(frame.Map(cx, middle - 0.08f), Point(0.105f * h, 0.028f * h), 0.008f * h),
                                     RoundBox(frame.Map(cx, middle + 0.015f), Point(0.028f * h, 0.115f * h), 0.008f * h));
    canvas->Glow(diamond, WithAlpha(GOLD, 0.6f), 0.035f * h);
    canvas->Fill(Subtract(diamond, letter), [&](const Point& p)
                 { return Mix(GOLD, ORANGE, (p.y / h - (middle - half)) / (2.0f * half)); });
    canvas->Draw(name, static_cast<int>(std::lround((half + 0.5f * gap) * h)), 0);
}

void DrawController(texgenCanvas* canvas)
{
    const float w = static_cast<float>(canvas->GetWidth()), h = static_cast<float>(canvas->GetHeight());
    const Frame frame{h};
    const float cx = 0.5f * w / h;
    // The grips start inside the rounded box, so the union has a single outline and the glow and
    // the gradient treat the controller as one piece. The x offsets are in canvas heights,
    // mirrored about cx.
    const texgenShape body = Union(RoundBox(frame.Map(cx, 0.42f), Point(0.62f * h, 0.24f * h), 0.16f * h),
                                   Union(Capsule(frame.Map(cx - 0.45f, 0.45f), frame.Map(cx - 0.62f, 0.8f), 0.34f * h), Capsule(frame.Map(cx + 0.45f, 0.45f), frame.Map(cx + 0.62f, 0.8f), 0.34f * h)));
    canvas->Glow(body, texgenColor(0.55f, 0.75f, 1.0f, 0.5f), 0.05f * h);
    canvas->Fill(body, [&](const Point& p)
                 { return Mix(texgenColor(0.88f, 0.9f, 0.96f, 1.0f), texgenColor(0.55f, 0.58f, 0.68f, 1.0f), p.y / h); });
    const texgenColor dark(0.12f, 0.12f, 0.18f, 1.0f);
    // Direction pad, four buttons in the four colours, two sticks.
    canvas->Fill(Union(RoundBox(frame.Map(cx - 0.42f, 0.4f), Point(0.13f * h, 0.04f * h), 0.015f * h), RoundBox(frame.Map(cx - 0.42f, 0.4f), Point(0.04f * h, 0.13f * h), 0.015f * h)), dark);
    // Offsets from the group's centre in the order top, right, bottom, left; the colours below
    // follow the same order. The group sits at cx + 0.42, mirroring the direction pad at cx -
    // 0.42.
    const Point buttons[4] = {Point(0.0f, -0.1f), Point(0.1f, 0.0f), Point(0.0f, 0.1f), Point(-0.1f, 0.0f)};
    const texgenColor colors[4] = {GOLD, RED, BLUE, GREEN};
    for (int i = 0; i < 4; ++i) canvas->Fill(Circle(frame.Map(cx + 0.42f + buttons[i].x, 0.4f + buttons[i].y), 0.045f * h), colors[i]);
    for (const float side : {-1.0f, 1.0f})
    {
        canvas->Fill(Circle(frame.Map(cx + 0.17f * side, 0.62f), 0.085f * h), dark);
        canvas->Fill(Circle(frame.Map(cx + 0.17f * side, 0.62f), 0.05f * h), texgenColor(0.3f, 0.3f, 0.38f, 1.0f));
    }
}

void DrawTrophy(texgenCanvas* canvas, bool isSpecial)
{
    const Frame frame{static_cast<float>(canvas->GetWidth())};
    const float s = frame.size;
    texgenShape cup = Cup(frame, 0.5f, 0.52f, 1.5f);
    // The light comes from the upper left: x counts fully and y by 0.3, so the grey deepens to the
    // right and slightly downwards. The crown's stars reuse this and are shaded by their place in
    // the whole picture.
    const auto shade = [&](const Point& p)
    { return Mix(texgenColor(1.0f, 1.0f, 1.0f, 1.0f), texgenColor(0.62f, 0.62f, 0.66f, 1.0f), SmoothStep(0.25f * s, 0.85f * s, p.x + 0.3f * p.y)); };
    canvas->Glow(cup, texgenColor(1.0f, 1.0f, 1.0f, 0.45f), 0.07f * s);
    canvas->Fill(cup, shade);
    // The star lies on the bowl, which covers y from 0.13 to about 0.69 at this scale, and is
    // filled after the cup so that it shows.
    const texgenShape mark = isSpecial ? Star(frame, 0.5f, 0.43f, 0.13f, 0.055f, 5) : Star(frame, 0.5f, 0.43f, 0.09f, 0.04f, 5);
    canvas->Fill(mark, texgenColor(0.35f, 0.35f, 0.4f, 1.0f));
    if (isSpecial)
    {
        // The special trophy wears a crown of three stars.
        for (const float x : {0.3f, 0.5f, 0.7f}) canvas->Fill(Star(frame, x, x == 0.5f ? 0.08f : 0.11f, 0.07f, 0.03f, 5), shade);
    }
}

void DrawCursor(texgenCanvas* canvas)
{
    const float s = static_cast<float>(canvas->GetWidth());
    const Frame frame{s};
    // The hot spot is the top-left pixel, so the arrow's tip is there.
    const texgenShape arrow = Polygon({frame.Map(0.03f, 0.03f), frame.Map(0.03f, 0.78f), frame.Map(0.22f, 0.6f), frame.Map(0.36f, 0.92f), frame.Map(0.5f, 0.86f), frame.Map(0.36f, 0.55f), frame.Map(0.62f, 0.55f)});
    canvas->Glow(arrow, WithAlpha(BLUE, 0.8f), 0.06f * s);
    canvas->Fill(arrow, texgenColor(0.05f, 0.05f, 0.1f, 1.0f), 1.0f);
    // Shapes return a signed distance that is negative inside. Adding to it shrinks the shape, so
    // the white fill stays 0.045 of the size away from the outline and the dark arrow below
    // remains as a border: about 1.4 pixels at 32 and 2.2 at 48.
    const texgenShape inner = [arrow, s](const Point& p)
    { return arrow(p) + 0.045f * s; };
    canvas->Fill(inner, WHITE);
}

void DrawGameIcon(texgenCanvas* canvas)
{
    const float s = static_cast<float>(canvas->GetWidth());
    const Frame frame{s};
    const texgenShape body = RoundBox(frame.Map(0.5f, 0.5f), Point(0.47f * s, 0.47f * s), 0.16f * s);
    canvas->Fill(body, texgenColor(0.06f, 0.04f, 0.12f, 1.0f));
    // Three rows of floor tiles in perspective, the rock above them.
    for (int row = 0; row < 3; ++row)
        for (int cell = 0; cell < 3; ++cell)
        {
            // The rows start at 0.56, 0.68 and 0.8 and are 0.1 high, which leaves a joint of 0.02.
            // Both spreads grow downwards, and a tile's lower edge is wider than its upper one,
            // which gives the perspective.
            const float top = 0.56f + 0.12f * static_cast<float>(row), bottom = top + 0.1f;
            const float spread = 0.5f + 0.25f * static_cast<float>(row);
            // Turns a column position from 0 to 3 into x, with 1.5 in the middle. Tiles use 0.06
            // to 0.94 of their column, so the joints widen with the row as well.
            const auto x = [&](float c, float wide)
            { return 0.5f + (c - 1.5f) * 0.27f * wide; };
            const float nextSpread = spread + 0.2f;
            const texgenShape tile = Polygon({frame.Map(x(static_cast<float>(cell) + 0.06f, spread), top), frame.Map(x(static_cast<float>(cell) + 0.94f, spread), top), frame.Map(x(static_cast<float>(cell) + 0.94f, nextSpread), bottom), frame.Map(x(static_cast<float>(cell) + 0.06f, nextSpread), bottom)});
            // Subtracting everything outside the body keeps just the part of the tile inside it.
            // This matters in the last row, whose outer corner at about (0.03, 0.9) would
            // otherwise stick out of the icon's rounded corner. The index formula gives 0, 2, 4,
            // then 3, 5, 1, then 0, 2, 4, so tiles that touch differ in colour.
            canvas->Fill(Subtract(tile, Subtract(Polygon({frame.Map(-1.0f, -1.0f), frame.Map(2.0f, -1.0f), frame.Map(2.0f, 2.0f), frame.Map(-1.0f, 2.0f)}), body)), PALETTE[(row * 3 + cell * 2) % 6]);
        }
    // The circle's lowest point is at 0.56, exactly the top edge of the first row, so the rock
    // rests on the floor.
    const texgenShape rock = Circle(frame.Map(0.5f, 0.36f), 0.2f * s);
    canvas->Glow(rock, WithAlpha(WHITE, 0.5f), 0.05f * s);
    canvas->Fill(rock, [&](const Point& p)
                 { return Mix(texgenColor(0.8f, 0.78f, 0.82f, 1.0f), texgenColor(0.3f, 0.28f, 0.34f, 1.0f), (p - frame.Map(0.42f, 0.28f)).Length() / (0.32f * s)); });
}

// The glyph function is captured by value because the returned closure runs long after this call
// has ended. Button and Icon differ just in the body that DrawButton puts behind the glyph.
texgenTexture Button(const char* file, int size, std::function<texgenShape(const Frame&)> glyph)
{
    return {file, size, size, false, [glyph](texgenCanvas* canvas, const std::string&)
            { DrawButton(canvas, glyph); }};
}

texgenTexture Icon(const char* file, int size, std::function<texgenShape(const Frame&)> glyph)
{
    return {file, size, size, false, [glyph](texgenCanvas* canvas, const std::string&)
            { DrawIcon(canvas, glyph); }};
}

// Where each drink's texture bands lie: the end of the top cap and the start of the base,
// as fractions of the body's profile length (the models' v runs along their profile).
constexpr float MOJITO_RIM = 0.2515f, MOJITO_BASE = 0.8044f;
constexpr float SUNRISE_RIM = 0.184f, SUNRISE_BASE = 0.861f;
constexpr float COLA_RIM = 0.1738f, COLA_BASE = 0.892f;
constexpr float BLUE_RIM = 0.366f, BLUE_BASE = 0.984f;
} // namespace

std::vector<texgenTexture> GameTextures()
{
    constexpr int SIDE_BUTTON = 108; // drawn 0.1 of the screen's height
    constexpr int BUTTON = 96;       // 0.075, and up to 1.2 times that while in focus
    constexpr int ICON = 54;         // 0.05
    std::vector<texgenTexture> textures;
    textures.push_back({"background.png", 256, 256, true, [](texgenCanvas* canvas, const std::string&)
                        { DrawBackground(canvas); }});
    textures.push_back({"background_norm.png", 256, 256, true, [](texgenCanvas* canvas, const std::string&)
                        { DrawBackgroundNormals(canvas); }});
    // The bars end at y = 0.5 and the two text rows follow at 0.6 and 0.73, so the symbol and the
    // list do not run into each other.
    textures.push_back(Button("button_full_score.png", BUTTON, [](const Frame& f)
                              { return Union(Bars(f, 0.37f, 0.5f, 0.6f), Lines(f, 0.3f, 0.6f, 0.42f, 2)); }));
    textures.push_back(Button("button_full_trophy.png", BUTTON, [](const Frame& f)
                              { return Union(Cup(f, 0.5f, 0.37f, 0.8f), Lines(f, 0.3f, 0.64f, 0.42f, 2)); }));
    textures.push_back(Button("button_ok.png", BUTTON, [](const Frame& f)
                              { return Check(f, 0.5f, 0.5f, 1.0f, 0.09f); }));
    textures.push_back(Button("button_cancel.png", BUTTON, [](const Frame& f)
                              { return Cross(f, 0.5f, 0.5f, 0.17f, 0.09f); }));
    // The smaller box is shifted left before it is cut out, so it opens the left side and leaves a
    // wall from x = 0.69 to 0.74 with two short arms. The arrow enters through the opening; the
    // logout button mirrors this with the opening and the arrow to the right.
    textures.push_back(Button("button_login.png", BUTTON, [](const Frame& f)
                              { return Union(Subtract(RoundBox(f.Map(0.6f, 0.5f), Point(0.14f * f.size, 0.22f * f.size), 0.04f * f.size), RoundBox(f.Map(0.55f, 0.5f), Point(0.14f * f.size, 0.16f * f.size), 0.02f * f.size)), Arrow(f, Point(0.22f, 0.5f), Point(0.6f, 0.5f), 0.07f, 0.13f)); }));
    textures.push_back(Button("button_move.png", BUTTON, [](const Frame& f)
                              { return Union(Arrow(f, Point(0.46f, 0.5f), Point(0.2f, 0.5f), 0.07f, 0.14f), Arrow(f, Point(0.54f, 0.5f), Point(0.8f, 0.5f), 0.07f, 0.14f)); }));
    textures.push_back(Button("button_jump.png", BUTTON, [](const Frame& f)
                              { return Union(Arrow(f, Point(0.5f, 0.74f), Point(0.5f, 0.24f), 0.08f, 0.16f), Capsule(f.Map(0.3f, 0.76f), f.Map(0.7f, 0.76f), 0.05f * f.size)); }));
    textures.push_back(Button("button_pause.png", BUTTON, [](const Frame& f)
                              { return Union(RoundBox(f.Map(0.4f, 0.5f), Point(0.055f * f.size, 0.2f * f.size), 0.02f * f.size), RoundBox(f.Map(0.6f, 0.5f), Point(0.055f * f.size, 0.2f * f.size), 0.02f * f.size)); }));
    textures.push_back(Button("button_play.png", BUTTON, [](const Frame& f)
                              { return Polygon({f.Map(0.37f, 0.27f), f.Map(0.72f, 0.5f), f.Map(0.37f, 0.73f)}); }));
    textures.push_back(Button("button_score.png", SIDE_BUTTON, [](const Frame& f)
                              { return Union(Bars(f, 0.328f, 0.76f, 0.8f), Star(f, 0.504f, 0.22f, 0.09f, 0.04f, 5)); }));
    textures.push_back(Button("button_time.png", SIDE_BUTTON, [](const Frame& f)
                              { return Union(Ring(f.Map(0.5f, 0.52f), 0.22f * f.size, 0.06f * f.size), Union(Capsule(f.Map(0.5f, 0.52f), f.Map(0.5f, 0.38f), 0.06f * f.size), Capsule(f.Map(0.5f, 0.52f), f.Map(0.61f, 0.58f), 0.06f * f.size))); }));
    textures.push_back(Button("button_trophy.png", SIDE_BUTTON, [](const Frame& f)
                              { return Cup(f, 0.5f, 0.52f, 1.1f); }));
    textures.push_back(Button("button_config.png", SIDE_BUTTON, [](const Frame& f)
                              { return Gear(f, 0.5f, 0.5f, 0.27f); }));
    textures.push_back(Button("button_scroll.png", BUTTON, [](const Frame& f)
                              { return Union(Arrow(f, Point(0.5f, 0.48f), Point(0.5f, 0.2f), 0.07f, 0.13f), Arrow(f, Point(0.5f, 0.52f), Point(0.5f, 0.8f), 0.07f, 0.13f)); }));
    textures.push_back(Button("button_logout.png", BUTTON, [](const Frame& f)
                              { return Union(Subtract(RoundBox(f.Map(0.38f, 0.5f), Point(0.14f * f.size, 0.22f * f.size), 0.04f * f.size), RoundBox(f.Map(0.43f, 0.5f), Point(0.14f * f.size, 0.16f * f.size), 0.02f * f.size)), Arrow(f, Point(0.4f, 0.5f), Point(0.8f, 0.5f), 0.07f, 0.13f)); }));
    textures.push_back({"default_black.png", 16, 16, true, [](texgenCanvas* canvas, const std::string&)
                        { canvas->Paint([](const Point&)
                                        { return BLACK; }); }});
    textures.push_back({"drink_mojito.png", 256, 256, true, [](texgenCanvas* canvas, const std::string&)
                        {
                            DrawDrink(canvas, MOJITO_RIM, MOJITO_BASE, texgenColor(0.8f, 1.0f, 0.75f, 1.0f), texgenColor(0.62f, 0.95f, 0.55f, 1.0f), texgenColor(0.12f, 0.6f, 0.3f, 1.0f), 51u);
                            // Mint leaves and lime wedges in the glass, ice catching the light.
                            const float s = static_cast<float>(canvas->GetWidth());
                            for (int i = 0; i < 9; ++i)
                            {
                                // The leaves are spaced evenly across the width and scattered in
                                // height by noise. Their sizes below are in plain pixels, so they
                                // fit this canvas size and would look smaller on a larger one.
                                const float x = (0.06f + 0.11f * static_cast<float>(i)) * s, y = (MOJITO_RIM + 0.08f + 0.36f * texgenNoise(static_cast<float>(i) * 1.7f, 0.3f, 52u)) * s;
                                canvas->Fill(Union(Circle(Point(x - 4.0f, y), 7.0f), Circle(Point(x + 4.0f, y), 7.0f)), texgenColor(0.05f, 0.45f, 0.12f, 0.9f));
                                canvas->Fill(Capsule(Point(x - 8.0f, y), Point(x + 8.0f, y), 1.2f), texgenColor(0.5f, 0.85f, 0.4f, 0.9f));
                                canvas->Fill(RoundBox(Point(x + 0.05f * s, y + 0.12f * s), Point(9.0f, 8.0f), 2.5f), texgenColor(1.0f, 1.0f, 1.0f, 0.35f));
                            }
                            for (int i = 0; i < 4; ++i)
                            {
                                const Point centre((0.14f + 0.24f * static_cast<float>(i)) * s, (MOJITO_BASE - 0.1f) * s);
                                // Cutting the same circle, moved up by 9, out of the first leaves
                                // a crescent hanging down, 9 pixels thick at its lowest point. The
                                // green one drawn over it ends 3 pixels higher, which leaves the
                                // gold visible as the rind.
                                canvas->Fill(Subtract(Circle(centre, 14.0f), Circle(centre + Point(0.0f, -9.0f), 14.0f)), GOLD);
                                canvas->Fill(Subtract(Circle(centre, 11.0f), Circle(centre + Point(0.0f, -9.0f), 12.0f)), texgenColor(0.75f, 0.95f, 0.3f, 1.0f));
                            }
                            DrawBubbles(canvas, MOJITO_RIM, MOJITO_BASE, 40, 53u, 0.5f);
                        }});
    textures.push_back({"drink_sunrise.png", 256, 256, true, [](texgenCanvas* canvas, const std::string&)
                        {
                            DrawDrink(canvas, SUNRISE_RIM, SUNRISE_BASE, texgenColor(1.0f, 0.9f, 0.5f, 1.0f), texgenColor(1.0f, 0.82f, 0.3f, 1.0f), texgenColor(0.85f, 0.08f, 0.12f, 1.0f), 61u);
                            const float s = static_cast<float>(canvas->GetWidth());
                            // An orange slice at the front.
                            const Point centre(0.5f * s, (SUNRISE_RIM + 0.1f) * s);
                            canvas->Fill(Circle(centre, 0.1f * s), ORANGE);
                            canvas->Fill(Circle(centre, 0.085f * s), texgenColor(1.0f, 0.8f, 0.45f, 1.0f));
                            for (int i = 0; i < 8; ++i)
                            {
                                // Eight spokes, 45 degrees apart, that end at 0.08, just inside
                                // the flesh's radius of 0.085.
                                const float angle = PI * 0.25f * static_cast<float>(i);
                                canvas->Fill(Capsule(centre, centre + Point(std::cos(angle), std::sin(angle)) * (0.08f * s), 1.5f), texgenColor(1.0f, 0.95f, 0.8f, 1.0f));
                            }
                            DrawBubbles(canvas, SUNRISE_RIM, SUNRISE_BASE, 50, 63u, 0.45f);
                        }});
    textures.push_back({"drink_citrus.png", 128, 128, true, [](texgenCanvas* canvas, const std::string&)
                        { DrawCitrusWheel(canvas); }});
    textures.push_back({"drink_blue.png", 256, 256, true, [](texgenCanvas* canvas, const std::string&)
                        {
                            DrawDrink(canvas, BLUE_RIM, BLUE_BASE, texgenColor(0.6f, 0.95f, 1.0f, 1.0f), texgenColor(0.25f, 0.8f, 1.0f, 1.0f), texgenColor(0.02f, 0.2f, 0.85f, 1.0f), 71u);
                            DrawBubbles(canvas, BLUE_RIM, BLUE_BASE, 30, 73u, 0.5f);
                        }});
    textures.push_back({"drink_cola.png", 256, 256, true, [](texgenCanvas* canvas, const std::string& font)
                        {
                            DrawDrink(canvas, COLA_RIM, COLA_BASE, texgenColor(0.75f, 0.55f, 0.45f, 1.0f), texgenColor(0.35f, 0.12f, 0.08f, 1.0f), texgenColor(0.12f, 0.03f, 0.05f, 1.0f), 81u);
                            DrawBubbles(canvas, COLA_RIM, COLA_BASE, 70, 83u, 0.4f);
                            // The label: a purple band around the glass with the name at the front.
                            const float s = static_cast<float>(canvas->GetWidth());
                            const float top = 0.5f * s, bottom = 0.66f * s;
                            // The half width of 0.6 makes the band wider than the canvas, so its
                            // rounded ends fall outside and the label runs round the glass without
                            // a break.
                            canvas->Fill(RoundBox(Point(0.5f * s, 0.5f * (top + bottom)), Point(0.6f * s, 0.5f * (bottom - top)), 2.0f), [&](const Point& p)
                                         { return Mix(PURPLE, texgenColor(0.35f, 0.1f, 0.6f, 1.0f), (p.y - top) / (bottom - top)); });
                            canvas->Fill(Capsule(Point(0.0f, top + 3.0f), Point(s, top + 3.0f), 2.0f), texgenColor(1.0f, 0.85f, 1.0f, 0.8f));
                            canvas->Fill(Capsule(Point(0.0f, bottom - 3.0f), Point(s, bottom - 3.0f), 2.0f), texgenColor(1.0f, 0.85f, 1.0f, 0.8f));
                            canvas->Text(font, "COLA", Point(0.5f * s, 0.5f * (top + bottom)), 0.11f * s, 0.3f * s, WHITE, 3.0f);
                        }});
    textures.push_back({"drink_cola_glass.png", 256, 256, false, [](texgenCanvas* canvas, const std::string&)
                        { DrawColaGlass(canvas, COLA_RIM, COLA_BASE); }});
    textures.push_back({"effect_shadow.png", 128, 128, false, [](texgenCanvas* canvas, const std::string&)
                        {
                            const float half = 0.5f * static_cast<float>(canvas->GetWidth());
                            // The falling ramp gives 0.9 within 20 % of the radius and reaches 0
                            // at the inscribed circle, so the corners and borders are fully clear
                            // and the square's outline cannot be seen.
                            canvas->Paint([half](const Point& p)
                                          { return texgenColor(0.0f, 0.0f, 0.0f, 0.9f * SmoothStep(1.0f, 0.2f, (p - Point(half, half)).Length() / half)); });
                        }});
    textures.push_back({"effect_particle.png", 64, 64, false, [](texgenCanvas* canvas, const std::string&)
                        {
                            const float half = 0.5f * static_cast<float>(canvas->GetWidth());
                            canvas->Paint(
                                [half](const Point& p)
                                {
                                    // Positions from -1 to 1 about the centre. The product of x
                                    // and y is 0 on both axes, which is why the flare below
                                    // stretches along them and dies off between.
                                    const Point offset = (p - Point(half, half)) / half;
                                    const float r = offset.Length();
                                    // A bright core, a soft halo and a faint four-point flare.
                                    const float flare = std::exp(-std::fabs(offset.x * offset.y) * 60.0f) * (1.0f - r) * 0.35f;
                                    // At the centre the three parts add up to 1 + 0.45 + 0.35 =
                                    // 1.8, and beyond r = 1 the flare turns negative, so the sum
                                    // is clamped afterwards. The last ramp, from 0.85 to 1, takes
                                    // the remaining light to 0 before the border.
                                    const float alpha = std::exp(-r * r * 30.0f) + 0.45f * std::exp(-r * r * 6.0f) + flare;
                                    return texgenColor(1.0f, 1.0f, 1.0f, std::clamp(alpha, 0.0f, 1.0f) * SmoothStep(1.0f, 0.85f, r));
                                });
                        }});
    textures.push_back({"effect_wave.png", 256, 256, false, [](texgenCanvas* canvas, const std::string&)
                        {
                            const float half = 0.5f * static_cast<float>(canvas->GetWidth());
                            canvas->Paint(
                                [half](const Point& p)
                                {
                                    const float r = (p - Point(half, half)).Length() / half;
                                    // The main ring lies at 0.82 of the radius, with a thinner
                                    // echo of a quarter of its strength at 0.68. The last term is
                                    // a faint haze that is 0 at the centre and gone again at 0.8.
                                    const float ring = std::exp(-std::pow((r - 0.82f) / 0.07f, 2.0f)) + 0.25f * std::exp(-std::pow((r - 0.68f) / 0.04f, 2.0f)) + 0.12f * SmoothStep(0.8f, 0.0f, r) * r;
                                    return texgenColor(1.0f, 1.0f, 1.0f, std::clamp(ring, 0.0f, 1.0f) * SmoothStep(1.0f, 0.94f, r));
                                });
                        }});
    textures.push_back({"game_logo.png", 768, 384, false, [](texgenCanvas* canvas, const std::string& font)
                        { DrawGameLogo(canvas, font); }});
    textures.push_back({"gamejolt_logo.png", 736, 92, false, [](texgenCanvas* canvas, const std::string& font)
                        { DrawServiceLogo(canvas, font); }});
    // The centre and size are written out in pixels for this canvas, so a new canvas size needs
    // new numbers here too.
    textures.push_back({"gamejolt_jolt.png", 72, 72, false, [](texgenCanvas* canvas, const std::string&)
                        { DrawJolt(canvas, 36.0f, 36.0f, 72.0f); }});
    textures.push_back({"google_controller.png", 256, 128, false, [](texgenCanvas* canvas, const std::string&)
                        { DrawController(canvas); }});
    // The arc leaves a gap of 0.7 radians on either side of straight up, and the bar stands in
    // that gap.
    textures.push_back(Icon("icon_power.png", ICON, [](const Frame& f)
                            { return Union(Arc(f.Map(0.5f, 0.54f), 0.27f * f.size, 0.09f * f.size, PI * 0.5f + 0.7f, PI * 2.5f - 0.7f), Capsule(f.Map(0.5f, 0.16f), f.Map(0.5f, 0.5f), 0.09f * f.size)); }));
    textures.push_back(Icon("icon_speed.png", ICON, [](const Frame& f)
                            {
                                const auto chevron = [&](float x) { return Union(Capsule(f.Map(x - 0.12f, 0.24f), f.Map(x + 0.1f, 0.5f), 0.1f * f.size), Capsule(f.Map(x + 0.1f, 0.5f), f.Map(x - 0.12f, 0.76f), 0.1f * f.size)); };
                                return Union(chevron(0.36f), chevron(0.64f)); }));
    // The dot caps the end where the arc starts, at 0.3 radians. The sine is subtracted because
    // arc angles turn upwards while y grows downwards.
    textures.push_back(Icon("icon_load.png", ICON, [](const Frame& f)
                            { return Union(Arc(f.Map(0.5f, 0.5f), 0.3f * f.size, 0.1f * f.size, 0.3f, PI * 1.75f), Circle(f.Map(0.5f + 0.3f * std::cos(0.3f), 0.5f - 0.3f * std::sin(0.3f)), 0.08f * f.size)); }));
    // Angle 0 points right, so both waves open away from the speaker. The second audio icon keeps
    // the inner wave alone.
    textures.push_back(Icon("icon_audio_1.png", ICON, [](const Frame& f)
                            { return Union(Speaker(f), Union(Arc(f.Map(0.5f, 0.5f), 0.16f * f.size, 0.07f * f.size, -0.8f, 0.8f), Arc(f.Map(0.5f, 0.5f), 0.32f * f.size, 0.07f * f.size, -0.85f, 0.85f))); }));
    textures.push_back(Icon("icon_audio_2.png", ICON, [](const Frame& f)
                            { return Union(Speaker(f), Arc(f.Map(0.5f, 0.5f), 0.16f * f.size, 0.07f * f.size, -0.8f, 0.8f)); }));
    textures.push_back(Icon("icon_success.png", 64, [](const Frame& f)
                            { return Union(Ring(f.Map(0.5f, 0.5f), 0.36f * f.size, 0.08f * f.size), Check(f, 0.5f, 0.5f, 0.95f, 0.09f)); }));
    textures.push_back(Icon("icon_trophy.png", 128, [](const Frame& f)
                            { return Cup(f, 0.5f, 0.5f, 1.5f); }));
    textures.push_back({"tolvik_logo.png", 512, 256, false, [](texgenCanvas* canvas, const std::string& font)
                        { DrawMakerLogo(canvas, font); }});
    textures.push_back({"rock.png", 256, 256, true, [](texgenCanvas* canvas, const std::string&)
                        { DrawRock(canvas); }});
    textures.push_back({"trophy_1.png", 96, 96, false, [](texgenCanvas* canvas, const std::string&)
                        { DrawTrophy(canvas, false); }});
    textures.push_back({"trophy_2.png", 96, 96, false, [](texgenCanvas* canvas, const std::string&)
                        { DrawTrophy(canvas, true); }});

    // Loaded by the game directly rather than registered: the bear drink, window icon, cursors.
    textures.push_back({"bear.png", 128, 128, true, [](texgenCanvas* canvas, const std::string&)
                        { DrawBear(canvas); }});
    textures.push_back({"game_icon.png", 64, 64, false, [](texgenCanvas* canvas, const std::string&)
                        { DrawGameIcon(canvas); }});
    textures.push_back({"default_cursor_low.png", 32, 32, false, [](texgenCanvas* canvas, const std::string&)
                        { DrawCursor(canvas); }});
    textures.push_back({"default_cursor.png", 48, 48, false, [](texgenCanvas* canvas, const std::string&)
                        { DrawCursor(canvas); }});
    return textures;
}

// The canvas takes its size from the recipe and is returned by value, so the caller owns it. The
// closure must be set, as calling an empty std::function throws. The font is passed along to all
// recipes, and those without text ignore it.
texgenCanvas DrawTexture(const texgenTexture& texture, const std::string& font)
{
    texgenCanvas canvas(texture.width, texture.height);
    texture.draw(&canvas, font);
    return canvas;
}
