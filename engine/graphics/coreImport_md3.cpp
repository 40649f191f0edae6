// The md3 reader: the first frame of the first surface of an md3 file (version 15).
//
// Every count, offset and triangle index is checked against the file's size before it is used:
// the frames' table, each surface header, and each surface's triangle, texture coordinate and
// vertex arrays must lie inside the file, and a surface followed by another must be at least a
// header long, so the walk along the surfaces always moves forward. Anything else rejects the
// whole file.
#include "engine/graphics/coreImport.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <vector>

namespace
{
constexpr std::int32_t MD3_VERSION = 15;

struct MD3Header final
{
    char magic[4];
    std::int32_t version;
    char name[64];
    std::int32_t flags;
    std::int32_t frameCount;
    std::int32_t tagCount;
    std::int32_t surfaceCount;
    std::int32_t skinCount;
    std::int32_t frameOffset;
    std::int32_t tagOffset;
    std::int32_t surfaceOffset;
    std::int32_t endOffset;
};
static_assert(sizeof(MD3Header) == 108u && offsetof(MD3Header, frameCount) == 76u && offsetof(MD3Header, surfaceOffset) == 100u, "md3 header layout");

// Offsets are relative to the surface's start.
struct MD3Surface final
{
    char magic[4];
    char name[64];
    std::int32_t flags;
    std::int32_t frameCount;
    std::int32_t shaderCount;
    std::int32_t vertexCount;
    std::int32_t triangleCount;
    std::int32_t triangleOffset;
    std::int32_t shaderOffset;
    std::int32_t texCoordOffset;
    std::int32_t vertexOffset;
    std::int32_t endOffset;
};
static_assert(sizeof(MD3Surface) == 108u && offsetof(MD3Surface, vertexCount) == 80u && offsetof(MD3Surface, endOffset) == 104u, "md3 surface layout");

// Bounds, local origin, radius and name of one frame; only its size matters here.
constexpr std::size_t MD3_FRAME_SIZE = 56u;

struct MD3Triangle final
{
    std::int32_t indices[3];
};
static_assert(sizeof(MD3Triangle) == 12u, "md3 triangle layout");

struct MD3TexCoord final
{
    float s;
    float t;
};
static_assert(sizeof(MD3TexCoord) == 8u, "md3 texture coordinate layout");

// Position in units of 1/64; the normal as two angles in units of 2 pi / 256.
struct MD3Vertex final
{
    std::int16_t position[3];
    std::uint8_t normal[2];
};
static_assert(sizeof(MD3Vertex) == 8u && offsetof(MD3Vertex, normal) == 6u, "md3 vertex layout");

// The structures are copied from the file as they are.
static_assert(std::endian::native == std::endian::little, "md3 files are little-endian");

// Sine and cosine of the 256 angle steps, taken once in double precision, so the axis
// directions come out as exact as a float allows.
struct MD3AngleTable final
{
    float sine[256];
    float cosine[256];

    MD3AngleTable()
    {
        for (int i = 0; i < 256; ++i)
        {
            const double angle = static_cast<double>(i) * (2.0 * std::numbers::pi / 256.0);
            sine[i] = static_cast<float>(std::sin(angle));
            cosine[i] = static_cast<float>(std::cos(angle));
        }
    }
};

const MD3AngleTable& AngleTable()
{
    static const MD3AngleTable table;
    return table;
}

// Whether count entries of the given size from the offset lie inside the file; the sums are
// 64-bit, so no 32-bit value from the file can overflow them.
bool IsInside(std::size_t size, std::int64_t offset, std::int64_t count, std::size_t stride)
{
    return offset >= 0 && count >= 0 && static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) * stride <= size;
}

template <typename T>
T ReadAt(const std::uint8_t* data, std::int64_t offset)
{
    T value;
    std::memcpy(&value, data + offset, sizeof(T));
    return value;
}

bool AreArraysInside(std::size_t size, std::int64_t start, const MD3Surface& surface)
{
    return IsInside(size, start + surface.triangleOffset, surface.triangleCount, sizeof(MD3Triangle)) &&
           IsInside(size, start + surface.texCoordOffset, surface.vertexCount, sizeof(MD3TexCoord)) &&
           IsInside(size, start + surface.vertexOffset, surface.vertexCount, sizeof(MD3Vertex));
}

bool ReadSurface(const std::uint8_t* data, std::int64_t start, const MD3Surface& surface, coreImportMesh* mesh)
{
    const MD3AngleTable& angles = AngleTable();
    const std::size_t vertexCount = static_cast<std::size_t>(surface.vertexCount);
    mesh->vertices.resize(vertexCount);

    for (std::size_t i = 0u; i < vertexCount; ++i)
    {
        const std::int64_t index = static_cast<std::int64_t>(i);
        const MD3Vertex source = ReadAt<MD3Vertex>(data, start + surface.vertexOffset + index * std::int64_t{sizeof(MD3Vertex)});
        const MD3TexCoord texCoord = ReadAt<MD3TexCoord>(data, start + surface.texCoordOffset + index * std::int64_t{sizeof(MD3TexCoord)});
        if (!std::isfinite(texCoord.s) || !std::isfinite(texCoord.t)) return false;

        coreImportVertex& vertex = mesh->vertices[i];
        vertex.position = coreVector3(static_cast<float>(source.position[0]), static_cast<float>(source.position[1]), static_cast<float>(source.position[2])) * (1.0f / 64.0f);
        vertex.texCoord = coreVector2(texCoord.s, texCoord.t);

        const std::uint8_t a = source.normal[0], b = source.normal[1];
        const coreVector3 normal(angles.cosine[b] * angles.sine[a], angles.sine[b] * angles.sine[a], angles.cosine[a]);
        vertex.normal = normal * (1.0f / normal.Length());
    }

    // The file's winding is the reverse of the engine's front-facing one.
    const std::size_t triangleCount = static_cast<std::size_t>(surface.triangleCount);
    mesh->indices.resize(triangleCount * 3u);
    for (std::size_t i = 0u; i < triangleCount; ++i)
    {
        const MD3Triangle triangle = ReadAt<MD3Triangle>(data, start + surface.triangleOffset + static_cast<std::int64_t>(i) * std::int64_t{sizeof(MD3Triangle)});
        for (std::size_t corner = 0u; corner < 3u; ++corner)
        {
            // The index list is 16-bit: a larger index would name another vertex.
            const std::int32_t index = triangle.indices[2u - corner];
            if (index < 0 || index >= surface.vertexCount || index > 0xFFFF) return false;
            mesh->indices[3u * i + corner] = static_cast<std::uint16_t>(index);
        }
    }
    ImportBuildFrames(mesh, false);
    return true;
}
}

coreStatus ImportMD3(const std::uint8_t* data, std::size_t size, coreImportMesh* mesh)
{
    if (mesh) mesh->Clear();
    if (!data || !mesh) return CORE_BAD_ARGUMENT;

    if (size < sizeof(MD3Header)) return CORE_BAD_DATA;
    const MD3Header header = ReadAt<MD3Header>(data, 0);
    if (std::memcmp(header.magic, "IDP3", 4u) != 0 || header.version != MD3_VERSION) return CORE_BAD_DATA;

    // The frames are not used, but a table that runs out of the file marks a broken one.
    if (header.frameCount < 0 || (header.frameCount > 0 && !IsInside(size, header.frameOffset, header.frameCount, MD3_FRAME_SIZE))) return CORE_BAD_DATA;
    if (header.surfaceCount < 0) return CORE_BAD_DATA;
    if (header.surfaceCount == 0) return CORE_OK;

    MD3Surface first = {};
    std::int64_t firstStart = 0;
    std::int64_t start = header.surfaceOffset;
    for (std::int32_t i = 0; i < header.surfaceCount; ++i)
    {
        if (!IsInside(size, start, 1, sizeof(MD3Surface))) return CORE_BAD_DATA;
        const MD3Surface surface = ReadAt<MD3Surface>(data, start);
        if (!AreArraysInside(size, start, surface)) return CORE_BAD_DATA;
        if (i == 0)
        {
            first = surface;
            firstStart = start;
        }

        if (i + 1 < header.surfaceCount)
        {
            if (surface.endOffset < static_cast<std::int32_t>(sizeof(MD3Surface))) return CORE_BAD_DATA;
            start += surface.endOffset;
        }
    }

    if (!ReadSurface(data, firstStart, first, mesh))
    {
        mesh->Clear();
        return CORE_BAD_DATA;
    }
    return CORE_OK;
}
