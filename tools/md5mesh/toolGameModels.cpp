// The game's own models. Every drink is a solid of revolution around z with its label facing the
// camera in the orientation the game gives that drink; each body is lifted so that it stands on
// the floor at the height the game computes from its radius, size and height offset.
#include "tools/md5mesh/toolGameModels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <utility>

namespace
{
constexpr double PI = std::numbers::pi;

struct Profile
{
    float radius;
    float height;
};

// A small fixed random sequence, so the rock comes out the same on every machine.
class Random final
{
public:
    explicit Random(std::uint32_t seed)
        : m_state(seed)
    {
    }
    // Uniform in [0, 1).
    double Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<double>(m_state >> 8) / 16777216.0;
    }

private:
    std::uint32_t m_state;
};

std::uint32_t VertexCount(const toolMesh& mesh)
{
    return static_cast<std::uint32_t>(mesh.positions.size());
}

void AddVertex(toolMesh* mesh, const coreVector3& position, const coreVector2& texCoord)
{
    mesh->positions.push_back(position);
    mesh->texCoords.push_back(texCoord);
    mesh->normals.push_back(coreVector3(0.0f, 0.0f, 1.0f));
}

void AddTriangle(toolMesh* mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    mesh->triangles.insert(mesh->triangles.end(), {a, b, c});
}

void Append(toolMesh* target, const toolMesh& source)
{
    const std::uint32_t first = VertexCount(*target);
    target->positions.insert(target->positions.end(), source.positions.begin(), source.positions.end());
    target->texCoords.insert(target->texCoords.end(), source.texCoords.begin(), source.texCoords.end());
    target->normals.insert(target->normals.end(), source.normals.begin(), source.normals.end());
    for (const std::uint32_t index : source.triangles) target->triangles.push_back(first + index);
}

void Shift(toolMesh* mesh, float height)
{
    for (coreVector3& position : mesh->positions) position.z += height;
}

// Maps all texture coordinates into the given rectangle of the texture.
void FitTexture(toolMesh* mesh, const coreVector2& from, const coreVector2& to)
{
    for (coreVector2& texCoord : mesh->texCoords) texCoord = from + (to - from) * texCoord;
}

float Radius(const toolMesh& mesh)
{
    float squared = 0.0f;
    for (const coreVector3& position : mesh.positions) squared = std::max(squared, position.LengthSq());
    return std::sqrt(squared);
}

float Bottom(const toolMesh& mesh)
{
    float bottom = mesh.positions.front().z;
    for (const coreVector3& position : mesh.positions) bottom = std::min(bottom, position.z);
    return bottom;
}

// A solid of revolution. The profile runs from the top down the outside; points on the axis
// close it. Two equal points in a row make a hard edge (the rings are doubled, no band between
// them). u runs once around with u = 0.5 at the front azimuth, v runs along the profile.
toolMesh Lathe(const std::vector<Profile>& profile, int segments, double frontAzimuth)
{
    toolMesh mesh;
    std::vector<float> lengths(profile.size(), 0.0f);
    for (std::size_t i = 1u; i < profile.size(); ++i)
    {
        const float dr = profile[i].radius - profile[i - 1u].radius, dz = profile[i].height - profile[i - 1u].height;
        lengths[i] = lengths[i - 1u] + std::sqrt(dr * dr + dz * dz);
    }
    const std::uint32_t row = static_cast<std::uint32_t>(segments) + 1u;
    for (std::size_t i = 0u; i < profile.size(); ++i)
    {
        for (int segment = 0; segment <= segments; ++segment)
        {
            const double azimuth = frontAzimuth - PI + 2.0 * PI * segment / segments;
            const float x = static_cast<float>(std::cos(azimuth)) * profile[i].radius;
            const float y = static_cast<float>(std::sin(azimuth)) * profile[i].radius;
            AddVertex(&mesh, coreVector3(x, y, profile[i].height), coreVector2(static_cast<float>(segment) / segments, lengths[i] / lengths.back()));
        }
    }
    for (std::uint32_t i = 0u; i + 1u < profile.size(); ++i)
    {
        if (profile[i].radius == profile[i + 1u].radius && profile[i].height == profile[i + 1u].height) continue;
        for (std::uint32_t segment = 0u; segment < static_cast<std::uint32_t>(segments); ++segment)
        {
            const std::uint32_t upper = i * row + segment, lower = upper + row;
            if (profile[i].radius > 0.0f) AddTriangle(&mesh, upper, lower, upper + 1u);
            if (profile[i + 1u].radius > 0.0f) AddTriangle(&mesh, upper + 1u, lower, lower + 1u);
        }
    }
    return mesh;
}

// A closed round tube along a polyline (straws).
toolMesh Tube(const std::vector<coreVector3>& points, float radius, int segments)
{
    toolMesh mesh;
    const std::uint32_t row = static_cast<std::uint32_t>(segments) + 1u;
    for (std::size_t i = 0u; i < points.size(); ++i)
    {
        const coreVector3 before = points[i > 0u ? i - 1u : i], after = points[i + 1u < points.size() ? i + 1u : i];
        const coreVector3 tangent = (after - before).Normalized();
        const coreVector3 side = coreVector3::Cross(tangent, std::fabs(tangent.x) < 0.9f ? coreVector3(1.0f, 0.0f, 0.0f) : coreVector3(0.0f, 1.0f, 0.0f)).Normalized();
        const coreVector3 other = coreVector3::Cross(tangent, side);
        for (int segment = 0; segment <= segments; ++segment)
        {
            const double angle = 2.0 * PI * segment / segments;
            const coreVector3 offset = side * static_cast<float>(std::cos(angle)) + other * static_cast<float>(std::sin(angle));
            AddVertex(&mesh, points[i] + offset * radius, coreVector2(static_cast<float>(segment) / segments, static_cast<float>(i) / static_cast<float>(points.size() - 1u)));
        }
    }
    for (std::uint32_t i = 0u; i + 1u < points.size(); ++i)
    {
        for (std::uint32_t segment = 0u; segment < static_cast<std::uint32_t>(segments); ++segment)
        {
            const std::uint32_t a = i * row + segment, b = a + row;
            AddTriangle(&mesh, a, a + 1u, b);
            AddTriangle(&mesh, a + 1u, b + 1u, b);
        }
    }
    // The two ends, closed by a centre each.
    for (const bool isStart : {true, false})
    {
        const std::uint32_t ring = isStart ? 0u : static_cast<std::uint32_t>(points.size() - 1u) * row;
        const std::uint32_t centre = VertexCount(mesh);
        AddVertex(&mesh, isStart ? points.front() : points.back(), coreVector2(0.5f, isStart ? 0.0f : 1.0f));
        for (std::uint32_t segment = 0u; segment < static_cast<std::uint32_t>(segments); ++segment)
        {
            if (isStart)
                AddTriangle(&mesh, centre, ring + segment + 1u, ring + segment);
            else
                AddTriangle(&mesh, centre, ring + segment, ring + segment + 1u);
        }
    }
    return mesh;
}

// A sphere scaled per axis, turned around z and moved; its texture is fitted into a rectangle.
toolMesh Ellipsoid(const coreVector3& radii, const coreVector3& centre, float turn, int rings, int segments)
{
    toolMesh mesh = toolMesh::Sphere(1.0f, rings, segments);
    const float c = std::cos(turn), s = std::sin(turn);
    for (coreVector3& position : mesh.positions)
    {
        const coreVector3 scaled = position * radii;
        position = coreVector3(c * scaled.x - s * scaled.y, s * scaled.x + c * scaled.y, scaled.z) + centre;
    }
    return mesh;
}

// How far above the floor the model's lowest point stands once the game places it: the centre
// is at radius x size + offset - 20, the floor at -20.
float Gap(const toolMesh& mesh, float size, float heightOffset)
{
    return (Radius(mesh) + Bottom(mesh)) * size + heightOffset;
}

// Lifts a drink (and the parts that share its placement) so that it stands on the floor, or as
// close above it as its shape allows.
void Stand(toolMesh* body, std::vector<toolMesh*> parts, float size, float heightOffset)
{
    const float bottom = Bottom(*body);
    float top = bottom;
    for (const coreVector3& position : body->positions) top = std::max(top, position.z);
    float best = 0.0f, bestGap = 1e9f;
    for (int step = 0; step <= 2000; ++step)
    {
        toolMesh moved = *body;
        const float shift = -top + (top - bottom) * static_cast<float>(step) / 2000.0f;
        Shift(&moved, shift);
        const float gap = Gap(moved, size, heightOffset);
        const float score = gap >= 0.0f ? gap : 100.0f - gap;
        if (score < bestGap)
        {
            bestGap = score;
            best = shift;
        }
    }
    Shift(body, best);
    for (toolMesh* part : parts) Shift(part, best);
}

// The azimuth of the model direction that faces the camera for a drink set up with direction
// (0, 0, -1) and the given orientation in the xy plane (the camera looks along +y).
double FrontAzimuth(float orientationX, float orientationY)
{
    return std::atan2(-static_cast<double>(orientationY), static_cast<double>(orientationX));
}

// A straw leaning away from the label: up from inside the drink, out over the rim, then bent.
toolMesh Straw(double frontAzimuth, float insideHeight, float rimHeight, float rimRadius, float radius)
{
    // Back and to the side, so the camera sees the straw lean rather than end-on.
    const double lean = frontAzimuth + std::numbers::pi * 0.75;
    const float bx = static_cast<float>(std::cos(lean)), by = static_cast<float>(std::sin(lean));
    const coreVector3 back(bx, by, 0.0f);
    const coreVector3 start = back * (0.25f * rimRadius) + coreVector3(0.0f, 0.0f, insideHeight);
    const coreVector3 rim = back * (0.75f * rimRadius) + coreVector3(0.0f, 0.0f, rimHeight);
    const coreVector3 direction = (rim - start).Normalized();
    const coreVector3 bend = rim + direction * (0.45f * rimHeight - 0.3f * insideHeight);
    const coreVector3 tip = bend + (back * 0.35f + coreVector3(0.0f, 0.0f, 0.15f)).Normalized() * 0.45f;
    return Tube({start, rim, bend, tip}, radius, 10);
}

toolMesh Rock()
{
    // An icosahedron split twice: 320 faces to carve.
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<coreVector3> points;
    for (const double a : {-1.0, 1.0})
        for (const double b : {-t, t})
        {
            points.push_back(coreVector3(0.0f, static_cast<float>(a), static_cast<float>(b)).Normalized());
            points.push_back(coreVector3(static_cast<float>(a), static_cast<float>(b), 0.0f).Normalized());
            points.push_back(coreVector3(static_cast<float>(b), 0.0f, static_cast<float>(a)).Normalized());
        }
    std::vector<std::uint32_t> faces;
    for (std::uint32_t a = 0u; a < points.size(); ++a)
        for (std::uint32_t b = a + 1u; b < points.size(); ++b)
            for (std::uint32_t c = b + 1u; c < points.size(); ++c)
            {
                const float edge = (points[a] - points[b]).Length();
                if (std::fabs((points[a] - points[c]).Length() - edge) < 1e-3f && std::fabs((points[b] - points[c]).Length() - edge) < 1e-3f && edge < 1.1f)
                {
                    const coreVector3 normal = coreVector3::Cross(points[b] - points[a], points[c] - points[a]);
                    if (coreVector3::Dot(normal, points[a]) > 0.0f)
                        faces.insert(faces.end(), {a, b, c});
                    else
                        faces.insert(faces.end(), {a, c, b});
                }
            }
    for (int split = 0; split < 2; ++split)
    {
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> middles;
        const auto middle = [&](std::uint32_t a, std::uint32_t b)
        {
            const std::pair<std::uint32_t, std::uint32_t> key(std::min(a, b), std::max(a, b));
            const auto found = middles.find(key);
            if (found != middles.end()) return found->second;
            points.push_back((points[a] + points[b]).Normalized());
            return middles[key] = static_cast<std::uint32_t>(points.size() - 1u);
        };
        std::vector<std::uint32_t> finer;
        for (std::size_t i = 0u; i < faces.size(); i += 3u)
        {
            const std::uint32_t a = faces[i], b = faces[i + 1u], c = faces[i + 2u];
            const std::uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            finer.insert(finer.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
        }
        faces = std::move(finer);
    }

    // Lumps from a few broad bulges, then flat chips cut off by planes, like a broken stone.
    Random random(0x524F434Bu);
    std::vector<std::pair<coreVector3, float>> bulges, cuts;
    const auto direction = [&]()
    {
        const double z = 2.0 * random.Next() - 1.0, angle = 2.0 * PI * random.Next();
        const double r = std::sqrt(1.0 - z * z);
        return coreVector3(static_cast<float>(r * std::cos(angle)), static_cast<float>(r * std::sin(angle)), static_cast<float>(z));
    };
    for (int i = 0; i < 7; ++i) bulges.emplace_back(direction(), static_cast<float>(0.08 + 0.1 * random.Next()));
    for (int i = 0; i < 14; ++i) cuts.emplace_back(direction(), static_cast<float>(0.84 + 0.1 * random.Next()));
    for (coreVector3& point : points)
    {
        float radius = 0.92f;
        for (const auto& [axis, height] : bulges) radius += height * std::pow(std::max(0.0f, coreVector3::Dot(point, axis)), 3.0f);
        for (const auto& [normal, distance] : cuts)
        {
            const float along = coreVector3::Dot(point, normal);
            if (along > 0.0f) radius = std::min(radius, distance / along);
        }
        point = point * radius;
    }
    float farthest = 0.0f;
    for (const coreVector3& point : points) farthest = std::max(farthest, point.Length());
    for (coreVector3& point : points) point = point * (TOOL_ROCK_RADIUS / farthest);

    // Every face keeps its own corners, so the stone shows hard facets. Each face takes the
    // texture from the side it faces most (planar projection), so no face is stretched.
    toolMesh mesh;
    for (std::size_t i = 0u; i < faces.size(); i += 3u)
    {
        const coreVector3& a = points[faces[i]];
        const coreVector3 normal = coreVector3::Cross(points[faces[i + 1u]] - a, points[faces[i + 2u]] - a);
        const coreVector3 size(std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z));
        for (std::size_t corner = 0u; corner < 3u; ++corner)
        {
            const coreVector3& point = points[faces[i + corner]];
            coreVector2 plane = size.z >= size.x && size.z >= size.y ? coreVector2(point.x, point.y) : (size.x >= size.y ? coreVector2(point.y, point.z) : coreVector2(point.x, point.z));
            const coreVector2 texCoord = plane * (0.5f / (1.02f * TOOL_ROCK_RADIUS)) + coreVector2(0.5f, 0.5f);
            AddVertex(&mesh, point, coreVector2(texCoord.x, 1.0f - texCoord.y));
        }
        AddTriangle(&mesh, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1u), static_cast<std::uint32_t>(i + 2u));
    }
    return mesh;
}

// The light beam: a flat fan facing -y (the game turns that side to the camera), its source at
// the +z end (3 units wide there, 7.5 at the far end for the game's size). u runs across,
// v from the source (0) to the far end (1). Six vertices, so it is drawn as triangles.
toolMesh Ray()
{
    toolMesh mesh;
    for (const float z : {0.5f, -0.5f})
    {
        const float half = z > 0.0f ? 0.2f : 0.5f;
        for (int column = 0; column < 3; ++column) AddVertex(&mesh, coreVector3(half * (column - 1), 0.0f, z), coreVector2(0.5f * column, z > 0.0f ? 0.0f : 1.0f));
    }
    for (std::uint32_t column = 0u; column < 2u; ++column)
    {
        const std::uint32_t top = column, bottom = column + 3u;
        AddTriangle(&mesh, bottom, bottom + 1u, top);
        AddTriangle(&mesh, top, bottom + 1u, top + 1u);
    }
    return mesh;
}

toolMesh Bear()
{
    // The bear looks along +y: the game turns that side to the camera. The head takes the top
    // half of the texture (with the face at its middle), the rest the bottom half.
    const float face = static_cast<float>(-PI / 2.0);
    toolMesh mesh;
    const auto part = [&](const coreVector3& radii, const coreVector3& centre, bool isHead)
    {
        toolMesh piece = Ellipsoid(radii, centre, face, 10, 16);
        FitTexture(&piece, coreVector2(0.0f, isHead ? 0.0f : 0.5f), coreVector2(1.0f, isHead ? 0.5f : 1.0f));
        Append(&mesh, piece);
    };
    part(coreVector3(0.62f, 0.5f, 0.75f), coreVector3(0.0f, 0.0f, 1.05f), false);
    part(coreVector3(0.58f, 0.5f, 0.52f), coreVector3(0.0f, 0.0f, 2.15f), true);
    for (const float side : {-1.0f, 1.0f})
    {
        part(coreVector3(0.2f, 0.14f, 0.2f), coreVector3(0.42f * side, 0.0f, 2.6f), false);
        part(coreVector3(0.2f, 0.2f, 0.42f), coreVector3(0.64f * side, 0.05f, 1.35f), false);
        part(coreVector3(0.27f, 0.3f, 0.32f), coreVector3(0.33f * side, 0.05f, 0.3f), false);
    }
    part(coreVector3(0.24f, 0.2f, 0.17f), coreVector3(0.0f, 0.42f, 2.02f), false);
    return mesh;
}

struct DrinkSetup
{
    float size;
    float heightOffset;
    float orientationX;
    float orientationY;
};
}

std::vector<toolGameModel> MakeGameModels()
{
    std::vector<toolGameModel> models;
    models.push_back({"default_cube.md5mesh", "default", toolMesh::Box(1.0f, 1.0f, 1.0f)});
    models.push_back({"default_square.md5mesh", "default", toolMesh::Quad(1.0f, 1.0f)});

    // Blue lagoon in a cocktail glass: the body is the liquid in the bowl, the glass the bowl,
    // stem and foot around it, the "straw" a citrus wheel on the rim with a straw.
    {
        const DrinkSetup setup{3.5f, 5.8f, -0.92388f, 0.38268f};
        const double front = FrontAzimuth(setup.orientationX, setup.orientationY);
        // The liquid's rim lies at z = 0, so its tip (1.25 down) is the farthest point.
        toolMesh body = Lathe({{0.0f, 0.0f}, {0.9f, 0.0f}, {0.9f, 0.0f}, {0.5f, -0.55f}, {0.22f, -1.0f}, {0.04f, -1.25f}, {0.0f, -1.25f}}, 28, front);
        const float foot = -(Radius(body) + setup.heightOffset / setup.size);
        toolMesh glass = Lathe({{0.0f, 0.18f}, {1.08f, 0.18f}, {1.08f, 0.18f}, {0.6f, -0.5f}, {0.26f, -1.0f}, {0.08f, -1.33f}, {0.055f, -1.45f}, {0.055f, foot + 0.12f}, {0.25f, foot + 0.06f}, {0.62f, foot + 0.02f}, {0.62f, foot}, {0.62f, foot}, {0.0f, foot}}, 28, front);
        const double back = front + PI;
        toolMesh straw = Tube({coreVector3(0.0f, 0.0f, -0.9f), coreVector3(0.0f, 0.0f, 0.55f), coreVector3(0.0f, 0.0f, 1.3f)}, 0.07f, 10);
        // The straw leans out over the back of the rim.
        for (coreVector3& position : straw.positions)
        {
            const float lean = 0.28f * (position.z + 0.9f);
            position.x += static_cast<float>(std::cos(back)) * (0.15f + lean);
            position.y += static_cast<float>(std::sin(back)) * (0.15f + lean);
        }
        FitTexture(&straw, coreVector2(0.5f, 0.03f), coreVector2(0.5f, 0.03f));
        // The wheel stands on the rim at the side, facing the camera.
        toolMesh wheel = toolMesh::Cylinder(0.42f, 0.08f, 24);
        const double side = front + PI / 2.0;
        const float c = static_cast<float>(std::cos(front)), s = static_cast<float>(std::sin(front));
        for (coreVector3& position : wheel.positions)
        {
            // The disc's axis becomes the front direction; it sits on the rim with a third inside.
            const coreVector3 local = position;
            const coreVector3 turned(local.x * -s + local.z * c, local.x * c + local.z * s, local.y);
            position = turned + coreVector3(static_cast<float>(std::cos(side)) * 0.95f, static_cast<float>(std::sin(side)) * 0.95f, 0.12f);
        }
        Append(&straw, wheel);
        models.push_back({"drink_blue.md5mesh", "drink_blue", std::move(body)});
        models.push_back({"drink_blue_straw.md5mesh", "drink_citrus", std::move(straw)});
        models.push_back({"drink_blue_glass.md5mesh", "drink_blue", std::move(glass)});
    }

    // Cola in a tall curved glass; the same model is drawn a second time as its glass.
    {
        const DrinkSetup setup{3.5f, -3.0f, 0.0f, 1.0f};
        toolMesh body = Lathe({{0.0f, 3.0f}, {0.74f, 3.0f}, {0.74f, 3.0f}, {0.66f, 2.6f}, {0.55f, 2.05f}, {0.6f, 1.5f}, {0.68f, 0.95f}, {0.62f, 0.45f}, {0.5f, 0.12f}, {0.46f, 0.0f}, {0.46f, 0.0f}, {0.0f, 0.0f}}, 32, FrontAzimuth(setup.orientationX, setup.orientationY));
        Stand(&body, {}, setup.size, setup.heightOffset);
        models.push_back({"drink_cola.md5mesh", "drink_cola", std::move(body)});
    }

    // Mojito in a wide tumbler with a black straw.
    {
        const DrinkSetup setup{3.0f, -0.2f, -0.38268f, 0.92388f};
        const double front = FrontAzimuth(setup.orientationX, setup.orientationY);
        toolMesh body = Lathe({{0.0f, 1.95f}, {0.9f, 1.95f}, {0.9f, 1.95f}, {0.84f, 1.0f}, {0.78f, 0.12f}, {0.7f, 0.0f}, {0.7f, 0.0f}, {0.0f, 0.0f}}, 30, front);
        toolMesh straw = Straw(front, 0.5f, 1.95f, 0.9f, 0.075f);
        Stand(&body, {&straw}, setup.size, setup.heightOffset);
        models.push_back({"drink_mojito.md5mesh", "drink_mojito", std::move(body)});
        models.push_back({"drink_mojito_straw.md5mesh", "default_black", std::move(straw)});
    }

    // Tequila sunrise in a tall highball glass with a black straw.
    {
        const DrinkSetup setup{3.0f, 0.5f, 1.0f, 0.0f};
        const double front = FrontAzimuth(setup.orientationX, setup.orientationY);
        toolMesh body = Lathe({{0.0f, 2.7f}, {0.74f, 2.7f}, {0.74f, 2.7f}, {0.68f, 1.4f}, {0.63f, 0.1f}, {0.56f, 0.0f}, {0.56f, 0.0f}, {0.0f, 0.0f}}, 30, front);
        toolMesh straw = Straw(front, 0.6f, 2.7f, 0.74f, 0.07f);
        Stand(&body, {&straw}, setup.size, setup.heightOffset);
        models.push_back({"drink_sunrise.md5mesh", "drink_sunrise", std::move(body)});
        models.push_back({"drink_sunrise_straw.md5mesh", "default_black", std::move(straw)});
    }

    models.push_back({"ray.md5mesh", "default", Ray()});
    models.push_back({"rock.md5mesh", "rock", Rock()});

    {
        toolMesh bear = Bear();
        Stand(&bear, {}, 2.25f, -2.6f);
        models.push_back({"bear.md5mesh", "bear", std::move(bear)});
    }
    return models;
}
