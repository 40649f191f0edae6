// Simple shapes as triangle meshes: quad, box, sphere and cylinder.
#include "tools/md5mesh/toolMesh.h"

#include <cmath>
#include <numbers>

namespace
{
// Sines and cosines of whole quarter turns come out of the math library a little off zero;
// written files read better, and compare better, with true zeros.
float Snap(double value)
{
    return std::fabs(value) < 1e-12 ? 0.0f : static_cast<float>(value);
}

void AddVertex(toolMesh* mesh, const coreVector3& position, const coreVector2& texCoord, const coreVector3& normal)
{
    mesh->positions.push_back(position);
    mesh->texCoords.push_back(texCoord);
    mesh->normals.push_back(normal);
}

void AddTriangle(toolMesh* mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    mesh->triangles.insert(mesh->triangles.end(), {a, b, c});
}

// One flat face: right x up = normal, the texture's top along +up. The vertices are in strip
// order: bottom left, bottom right, top left, top right.
void AddFace(toolMesh* mesh, const coreVector3& centre, const coreVector3& right, const coreVector3& up)
{
    const std::uint32_t first = static_cast<std::uint32_t>(mesh->positions.size());
    const coreVector3 normal = coreVector3::Cross(right, up).Normalized();
    AddVertex(mesh, centre - right - up, coreVector2(0.0f, 1.0f), normal);
    AddVertex(mesh, centre + right - up, coreVector2(1.0f, 1.0f), normal);
    AddVertex(mesh, centre - right + up, coreVector2(0.0f, 0.0f), normal);
    AddVertex(mesh, centre + right + up, coreVector2(1.0f, 0.0f), normal);
    AddTriangle(mesh, first, first + 1u, first + 2u);
    AddTriangle(mesh, first + 2u, first + 1u, first + 3u);
}
}

toolMesh toolMesh::Quad(float sizeX, float sizeY)
{
    toolMesh mesh;
    AddFace(&mesh, coreVector3(), coreVector3(0.5f * sizeX, 0.0f, 0.0f), coreVector3(0.0f, 0.5f * sizeY, 0.0f));
    return mesh;
}

toolMesh toolMesh::Box(float sizeX, float sizeY, float sizeZ)
{
    const float x = 0.5f * sizeX, y = 0.5f * sizeY, z = 0.5f * sizeZ;
    toolMesh mesh;
    AddFace(&mesh, coreVector3(x, 0.0f, 0.0f), coreVector3(0.0f, y, 0.0f), coreVector3(0.0f, 0.0f, z));
    AddFace(&mesh, coreVector3(-x, 0.0f, 0.0f), coreVector3(0.0f, -y, 0.0f), coreVector3(0.0f, 0.0f, z));
    AddFace(&mesh, coreVector3(0.0f, y, 0.0f), coreVector3(-x, 0.0f, 0.0f), coreVector3(0.0f, 0.0f, z));
    AddFace(&mesh, coreVector3(0.0f, -y, 0.0f), coreVector3(x, 0.0f, 0.0f), coreVector3(0.0f, 0.0f, z));
    AddFace(&mesh, coreVector3(0.0f, 0.0f, z), coreVector3(x, 0.0f, 0.0f), coreVector3(0.0f, y, 0.0f));
    AddFace(&mesh, coreVector3(0.0f, 0.0f, -z), coreVector3(x, 0.0f, 0.0f), coreVector3(0.0f, -y, 0.0f));
    return mesh;
}

toolMesh toolMesh::Sphere(float radius, int rings, int segments)
{
    toolMesh mesh;
    for (int ring = 0; ring <= rings; ++ring)
    {
        const double polar = std::numbers::pi * ring / rings;
        for (int segment = 0; segment <= segments; ++segment)
        {
            const double azimuth = 2.0 * std::numbers::pi * segment / segments;
            const coreVector3 normal(Snap(std::sin(polar) * std::cos(azimuth)), Snap(std::sin(polar) * std::sin(azimuth)), Snap(std::cos(polar)));
            AddVertex(&mesh, normal * radius, coreVector2(static_cast<float>(segment) / segments, static_cast<float>(ring) / rings), normal);
        }
    }

    // Each cell between two rings gives two triangles, except at the poles, where one of them
    // would have two corners on the pole.
    const std::uint32_t row = static_cast<std::uint32_t>(segments) + 1u;
    for (std::uint32_t ring = 0u; ring < static_cast<std::uint32_t>(rings); ++ring)
    {
        for (std::uint32_t segment = 0u; segment < static_cast<std::uint32_t>(segments); ++segment)
        {
            const std::uint32_t upper = ring * row + segment, lower = upper + row;
            if (ring != 0u) AddTriangle(&mesh, upper, lower, upper + 1u);
            if (ring + 1u != static_cast<std::uint32_t>(rings)) AddTriangle(&mesh, upper + 1u, lower, lower + 1u);
        }
    }
    return mesh;
}

toolMesh toolMesh::Cylinder(float radius, float height, int segments)
{
    toolMesh mesh;
    const float top = 0.5f * height;

    // The side: one column of two vertices per segment edge, the first one doubled at the seam.
    for (int segment = 0; segment <= segments; ++segment)
    {
        const double azimuth = 2.0 * std::numbers::pi * segment / segments;
        const coreVector3 normal(Snap(std::cos(azimuth)), Snap(std::sin(azimuth)), 0.0f);
        const float u = static_cast<float>(segment) / segments;
        AddVertex(&mesh, coreVector3(normal.xy() * radius, top), coreVector2(u, 0.0f), normal);
        AddVertex(&mesh, coreVector3(normal.xy() * radius, -top), coreVector2(u, 1.0f), normal);
    }
    for (std::uint32_t segment = 0u; segment < static_cast<std::uint32_t>(segments); ++segment)
    {
        const std::uint32_t upper = 2u * segment;
        AddTriangle(&mesh, upper, upper + 1u, upper + 2u);
        AddTriangle(&mesh, upper + 2u, upper + 1u, upper + 3u);
    }

    // The caps: a centre and a ring each, textured as a disc seen from outside.
    for (const float side : {1.0f, -1.0f})
    {
        const std::uint32_t centre = static_cast<std::uint32_t>(mesh.positions.size());
        AddVertex(&mesh, coreVector3(0.0f, 0.0f, side * top), coreVector2(0.5f, 0.5f), coreVector3(0.0f, 0.0f, side));
        for (int segment = 0; segment < segments; ++segment)
        {
            const double azimuth = 2.0 * std::numbers::pi * segment / segments;
            const coreVector2 direction(Snap(std::cos(azimuth)), Snap(std::sin(azimuth)));
            AddVertex(&mesh, coreVector3(direction * radius, side * top), coreVector2(0.5f + 0.5f * direction.x, 0.5f - 0.5f * side * direction.y), coreVector3(0.0f, 0.0f, side));
        }
        for (std::uint32_t segment = 0u; segment < static_cast<std::uint32_t>(segments); ++segment)
        {
            const std::uint32_t current = centre + 1u + segment;
            const std::uint32_t next = centre + 1u + (segment + 1u) % static_cast<std::uint32_t>(segments);
            if (side > 0.0f)
                AddTriangle(&mesh, centre, current, next);
            else
                AddTriangle(&mesh, centre, next, current);
        }
    }
    return mesh;
}
