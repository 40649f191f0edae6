// Packing of imported vertices into the GPU vertex, and the extent of a model's vertices.
#include "engine/graphics/coreModelVertex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/graphics/coreImport.h"

namespace
{
// The explicit rule for values outside the range, written so that NaN fails both tests.
float ClampUnit(float value)
{
    return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
}

float ClampSigned(float value)
{
    return value >= -1.0f ? (value <= 1.0f ? value : 1.0f) : (value < -1.0f ? -1.0f : 0.0f);
}

// A signed value in a field of the given width: c x (2^(bits-1) - 1) when c >= 0, else the
// two's complement c x 2^(bits-1) + 2^bits; the conversion truncates towards zero.
std::uint32_t PackSigned(float value, int bits)
{
    const float c = ClampSigned(value);
    const float half = static_cast<float>(1u << (bits - 1));
    const float scaled = c >= 0.0f ? c * (half - 1.0f) : c * half + 2.0f * half;

    // A tiny negative value rounds up to 2^bits itself, which the mask turns into 0.
    return static_cast<std::uint32_t>(scaled) & ((1u << bits) - 1u);
}

// The 2-bit w field holds only -2..1, so +1 keeps its value instead of being scaled to 0.
std::uint32_t PackHandedness(float value)
{
    const float w = ClampSigned(value);
    const float scaled = w >= 0.0f ? w : w * 2.0f + 4.0f;
    return static_cast<std::uint32_t>(scaled) & 0x3u;
}
}

std::uint32_t PackTexCoord(const coreVector2& texCoord)
{
    const std::uint32_t u = static_cast<std::uint32_t>(65535.0f * ClampUnit(texCoord.x));
    const std::uint32_t v = static_cast<std::uint32_t>(65535.0f * ClampUnit(texCoord.y));
    return u | (v << 16u);
}

std::uint32_t PackDirection(const coreVector4& direction, coreVertexPacking packing)
{
    if (packing == CORE_PACKING_INT_2_10_10_10_REV)
    {
        return PackSigned(direction.x, 10) | (PackSigned(direction.y, 10) << 10u) | (PackSigned(direction.z, 10) << 20u) | (PackHandedness(direction.w) << 30u);
    }
    return PackSigned(direction.x, 8) | (PackSigned(direction.y, 8) << 8u) | (PackSigned(direction.z, 8) << 16u) | (PackSigned(direction.w, 8) << 24u);
}

void PackModelVertices(const coreImportVertex* vertices, std::size_t count, coreVertexPacking packing, coreModelVertex* output)
{
    for (std::size_t i = 0u; i < count; ++i)
    {
        output[i].position = vertices[i].position;
        output[i].texCoord = PackTexCoord(vertices[i].texCoord);
        output[i].normal = PackDirection(coreVector4(vertices[i].normal, 0.0f), packing);
        output[i].tangent = PackDirection(vertices[i].tangent, packing);
    }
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
