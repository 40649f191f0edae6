// The 24-byte GPU vertex of loaded models and the packing of imported vertices into it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/foundation/coreVector.h"

struct coreImportVertex;

// How normals and tangents are packed; the values are the GL type enums the vertex attributes
// are declared with, so a model passes them on unchanged. The signed 2_10_10_10 word needs
// GL_ARB_vertex_type_2_10_10_10_rev; four signed bytes work everywhere.
enum coreVertexPacking : std::uint32_t
{
    CORE_PACKING_INT_2_10_10_10_REV = 0x8D9Fu, // GL_INT_2_10_10_10_REV
    CORE_PACKING_BYTE = 0x1400u                // GL_BYTE
};

// Attribute locations 0 to 3, in this order: position (3 x GL_FLOAT), texture coordinate
// (2 x GL_UNSIGNED_SHORT, normalised), normal and tangent (4 x the packed type, normalised).
struct coreModelVertex final
{
    coreVector3 position;
    std::uint32_t texCoord; // u in the low 16 bits, v in the high ones
    std::uint32_t normal;   // (x, y, z, 0)
    std::uint32_t tangent;  // (x, y, z, handedness)
};
static_assert(sizeof(coreModelVertex) == 24u, "the GPU vertex is 24 bytes");
static_assert(offsetof(coreModelVertex, texCoord) == 12u && offsetof(coreModelVertex, normal) == 16u && offsetof(coreModelVertex, tangent) == 20u, "GPU vertex attribute offsets");
// The byte packing and the two texture halves are built in a 32-bit word whose low byte must
// come first in memory.
static_assert(std::endian::native == std::endian::little, "the GPU vertex is little-endian");

// What a model keeps of its vertices' extent: the largest distance from the origin, and per axis
// the largest coordinate, at least 0.
struct coreModelBounds final
{
    float radius = 0.0f;
    coreVector3 maximum;
};

// Each coordinate is clamped to [0, 1] (NaN to 0), then scaled to 0..65535.
std::uint32_t PackTexCoord(const coreVector2& texCoord);
// Each component is clamped to [-1, 1] (NaN to 0), then scaled and masked to its field, so a
// negative one never spills into the next.
std::uint32_t PackDirection(const coreVector4& direction, coreVertexPacking packing);

void PackModelVertices(const coreImportVertex* vertices, std::size_t count, coreVertexPacking packing, coreModelVertex* output);
coreModelBounds MeasureModel(const coreImportVertex* vertices, std::size_t count);
