// Packing of imported vertices into the GPU vertex, and the extent of a model's vertices.
#include "engine/graphics/coreModelVertex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/graphics/coreImport.h"

namespace
{
// The explicit rule for values outside the range: clamped, and NaN (which equals nothing, not
// even itself) taken as 0. Written as selections, which compile without branches.
float Clamp(float value, float minimum)
{
    const float clamped = std::min(std::max(value, minimum), 1.0f);
    return value == value ? clamped : 0.0f;
}

// A signed value in a field of the given width: c x (2^(bits-1) - 1) when c >= 0, else the
// two's complement c x 2^(bits-1) + 2^bits; the conversion truncates towards zero.
std::uint32_t PackSigned(float value, int bits)
{
    const float c = Clamp(value, -1.0f);
    const float half = static_cast<float>(1u << (bits - 1));
    const bool isNegative = c < 0.0f;
    const float scaled = c * (isNegative ? half : half - 1.0f) + (isNegative ? 2.0f * half : 0.0f);

    // A tiny negative value rounds up to 2^bits itself, which the mask turns into 0.
    return static_cast<std::uint32_t>(scaled) & ((1u << bits) - 1u);
}

// The 2-bit w field holds only -2..1, so +1 keeps its value instead of being scaled to 0.
std::uint32_t PackHandedness(float value)
{
    const float w = Clamp(value, -1.0f);
    const bool isNegative = w < 0.0f;
    const float scaled = w * (isNegative ? 2.0f : 1.0f) + (isNegative ? 4.0f : 0.0f);
    return static_cast<std::uint32_t>(scaled) & 0x3u;
}
}

std::uint32_t PackTexCoord(const coreVector2& texCoord)
{
    const std::uint32_t u = static_cast<std::uint32_t>(65535.0f * Clamp(texCoord.x, 0.0f));
    const std::uint32_t v = static_cast<std::uint32_t>(65535.0f * Clamp(texCoord.y, 0.0f));
    return u | (v << 16u);
}

namespace
{
template <coreVertexPacking PACKING>
std::uint32_t PackFields(const coreVector4& direction)
{
    if constexpr (PACKING == CORE_PACKING_INT_2_10_10_10_REV)
    {
        return PackSigned(direction.x, 10) | (PackSigned(direction.y, 10) << 10u) | (PackSigned(direction.z, 10) << 20u) | (PackHandedness(direction.w) << 30u);
    }
    return PackSigned(direction.x, 8) | (PackSigned(direction.y, 8) << 8u) | (PackSigned(direction.z, 8) << 16u) | (PackSigned(direction.w, 8) << 24u);
}

// The packed type is chosen once per model, not per vertex.
template <coreVertexPacking PACKING>
void PackAll(const coreImportVertex* vertices, std::size_t count, coreModelVertex* output)
{
    for (std::size_t i = 0u; i < count; ++i)
    {
        output[i].position = vertices[i].position;
        output[i].texCoord = PackTexCoord(vertices[i].texCoord);
        output[i].normal = PackFields<PACKING>(coreVector4(vertices[i].normal, 0.0f));
        output[i].tangent = PackFields<PACKING>(vertices[i].tangent);
    }
}
}

std::uint32_t PackDirection(const coreVector4& direction, coreVertexPacking packing)
{
    return packing == CORE_PACKING_INT_2_10_10_10_REV ? PackFields<CORE_PACKING_INT_2_10_10_10_REV>(direction) : PackFields<CORE_PACKING_BYTE>(direction);
}

void PackModelVertices(const coreImportVertex* vertices, std::size_t count, coreVertexPacking packing, coreModelVertex* output)
{
    if (packing == CORE_PACKING_INT_2_10_10_10_REV)
        PackAll<CORE_PACKING_INT_2_10_10_10_REV>(vertices, count, output);
    else
        PackAll<CORE_PACKING_BYTE>(vertices, count, output);
}

coreModelBounds MeasureModel(const coreImportVertex* vertices, std::size_t count)
{
    // Squared lengths are summed in double precision, so coordinates near the float range do
    // not overflow to an infinite radius.
    double radiusSq = 0.0;
    coreModelBounds bounds;
    for (std::size_t i = 0u; i < count; ++i)
    {
        const coreVector3& position = vertices[i].position;
        const double x = position.x, y = position.y, z = position.z;
        radiusSq = std::max(radiusSq, x * x + y * y + z * z);
        bounds.maximum.x = std::max(bounds.maximum.x, position.x);
        bounds.maximum.y = std::max(bounds.maximum.y, position.y);
        bounds.maximum.z = std::max(bounds.maximum.z, position.z);
    }
    bounds.radius = static_cast<float>(std::min(std::sqrt(radiusSq), static_cast<double>(std::numeric_limits<float>::max())));
    return bounds;
}
