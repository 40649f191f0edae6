// Tests of the packed GPU vertex: normal, tangent and texture packing, and a model's extent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/graphics/coreImport.h"
#include "engine/graphics/coreModelVertex.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// Both layouts, for the tests that loop over every packing. ReadField and the tolerance in the
// read-back test tell only these two apart, so a third entry needs changes there as well.
constexpr coreVertexPacking PACKINGS[] = {CORE_PACKING_INT_2_10_10_10_REV, CORE_PACKING_BYTE};

coreImportMesh ImportFixture(const char* name)
{
    const std::vector<std::uint8_t> bytes = coreReadBytes(std::string(VELLUNOR_TEST_DATA) + "/models/" + name);
    coreTestLog log;
    coreImportMesh mesh;
    // The check is non-fatal because gtest's ASSERT macros need a function returning void. After a
    // failed import the mesh is still returned, so callers assert the vertex count before they
    // index anything.
    EXPECT_EQ(ImportModel(name, bytes.data(), bytes.size(), &mesh), CORE_OK) << name;
    return mesh;
}

std::vector<coreModelVertex> Pack(const coreImportMesh& mesh, coreVertexPacking packing)
{
    // Sized before the call because PackModelVertices gets only a raw output pointer; it yields
    // one packed vertex per imported vertex, in the same order.
    std::vector<coreModelVertex> vertices(mesh.vertices.size());
    PackModelVertices(mesh.vertices.data(), mesh.vertices.size(), packing, vertices.data());
    return vertices;
}

// How the GL reads one normalised signed field back: the two's complement value over the
// largest positive one, and never below -1.
float ReadField(std::uint32_t word, coreVertexPacking packing, int field)
{
    const bool isWide = packing == CORE_PACKING_INT_2_10_10_10_REV;
    // Field 3 is the handedness, which has just two bits in the wide layout; x, y and z take ten
    // each from the lowest bit up. The byte layout gives all four fields eight bits.
    const int bits = !isWide ? 8 : (field == 3 ? 2 : 10);
    const int shift = isWide ? 10 * field : 8 * field;
    const int raw = static_cast<int>((word >> shift) & ((1u << bits) - 1u));
    // Restores the sign by hand: a raw byte of 0xB3 is 179, at or above 128, so it becomes 179 -
    // 256 = -77 and reads back as -77 / 127, about -0.606.
    const int value = raw >= (1 << (bits - 1)) ? raw - (1 << bits) : raw;
    // The most negative value lies past -1, as in -128 / 127, and the two-bit field would even
    // give -2 / 1. The clamp brings both back to exactly -1.
    return std::max(static_cast<float>(value) / static_cast<float>((1 << (bits - 1)) - 1), -1.0f);
}
}

TEST(coreModelVertex, DirectionsPackToHandComputedWords)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        coreVector4 direction;
        coreVertexPacking packing;
        // The expected word, x in the lowest bits. Fractions are dropped, not rounded to nearest:
        // 0.6 * 511 = 306.6 gives 306 (0x132) and 0.8 * 511 = 408.8 gives 408 (0x198), which
        // shifted by 20 makes 0x19800132.
        std::uint32_t word;
    } cases[] = {
        // x 511, y 0, z 512 (-512), w 2 (-2): read back as (1, 0, -1, -1).
        {"unit values, 2_10_10_10", {1.0f, 0.0f, -1.0f, -1.0f}, CORE_PACKING_INT_2_10_10_10_REV, 0xA00001FFu},
        {"unit values, bytes", {1.0f, 0.0f, -1.0f, -1.0f}, CORE_PACKING_BYTE, 0x8080007Fu},
        // 0.5 gives 63, -0.5 gives 192 (-64).
        {"halves, bytes", {0.5f, -0.5f, 0.0f, 0.0f}, CORE_PACKING_BYTE, 0x0000C03Fu},
        {"halves, 2_10_10_10", {0.5f, -0.5f, 0.0f, 1.0f}, CORE_PACKING_INT_2_10_10_10_REV, 0x400C00FFu},
        {"normal (0.6, 0, 0.8), 2_10_10_10", {0.6f, 0.0f, 0.8f, 0.0f}, CORE_PACKING_INT_2_10_10_10_REV, 0x19800132u},
        {"tangent (0.8, 0, -0.6, -1), 2_10_10_10", {0.8f, 0.0f, -0.6f, -1.0f}, CORE_PACKING_INT_2_10_10_10_REV, 0xACC00198u},
        {"normal (0.6, 0, 0.8), bytes", {0.6f, 0.0f, 0.8f, 0.0f}, CORE_PACKING_BYTE, 0x0065004Cu},
        {"tangent (0.8, 0, -0.6, -1), bytes", {0.8f, 0.0f, -0.6f, -1.0f}, CORE_PACKING_BYTE, 0x80B30065u},
        // A tiny negative value rounds to the field's full range and must not carry into the next.
        {"tiny negatives, 2_10_10_10", {-1e-9f, -1e-9f, -1e-9f, 1.0f}, CORE_PACKING_INT_2_10_10_10_REV, 0x40000000u},
        {"tiny negatives, bytes", {-1e-9f, -1e-9f, -1e-9f, -1e-9f}, CORE_PACKING_BYTE, 0x00000000u},
        {"out of range and NaN, 2_10_10_10", {2.0f, -3.0f, nan, 5.0f}, CORE_PACKING_INT_2_10_10_10_REV, 0x400801FFu},
        {"out of range and NaN, bytes", {2.0f, -3.0f, nan, -infinity}, CORE_PACKING_BYTE, 0x8000807Fu},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PackDirection(row.direction, row.packing), row.word);
    }
}

TEST(coreModelVertex, EveryPackedFieldReadsBackAlone)
{
    // Against the GL's own reading: each component comes back within two steps (negative values
    // are scaled by 2^(bits-1), positive ones by 2^(bits-1) - 1, as the GL reads them), the other
    // fields stay zero, and the handedness comes back exactly.
    for (const coreVertexPacking packing : PACKINGS)
    {
        // One step would be too tight, since dropping the fraction and the unequal scales add up:
        // in bytes about -0.99 becomes -126.72, is stored as -127 and reads back as -1, roughly
        // 1.3 steps away.
        const float tolerance = packing == CORE_PACKING_BYTE ? 2.0f / 127.0f : 2.0f / 511.0f;
        for (int field = 0; field < 3; ++field)
        {
            // Steps of 1/4096 are exact in a float and finer than a ten-bit step, so the sweep
            // reaches every stored value, both ends and the change of sign around zero.
            for (int step = -4096; step <= 4096; ++step)
            {
                const float value = static_cast<float>(step) / 4096.0f;
                float components[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                components[field] = value;
                const std::uint32_t word = PackDirection(coreVector4(components[0], components[1], components[2], components[3]), packing);

                // The zero fields are checked too, because a negative value that is not masked to
                // its own width would spill sign bits or a carry into its neighbours.
                for (int other = 0; other < 4; ++other)
                {
                    if (other == field)
                        EXPECT_NEAR(ReadField(word, packing, other), value, tolerance) << packing << " " << field << " " << value;
                    else
                        EXPECT_EQ(ReadField(word, packing, other), 0.0f) << packing << " " << field << " " << value << " " << other;
                }
            }
        }
        // Handedness is left out of the sweep because two bits hold no fractions; only the two
        // values it really takes are checked.
        for (const float handedness : {1.0f, -1.0f}) EXPECT_EQ(ReadField(PackDirection(coreVector4(0.0f, 0.0f, 0.0f, handedness), packing), packing, 3), handedness);
    }
}

TEST(coreModelVertex, TextureCoordinatesAreClampedToTheUnitRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    const struct
    {
        coreVector2 texCoord;
        // u fills the low 16 bits and v the high ones, each scaled by 65535 with the fraction
        // dropped: 0.5 gives 32767 (0x7FFF) and 0.25 gives 16383 (0x3FFF). NaN packs as 0.
        std::uint32_t word;
    } cases[] = {
        {{0.0f, 0.0f}, 0x00000000u},
        {{1.0f, 1.0f}, 0xFFFFFFFFu},
        {{0.5f, 0.25f}, 0x3FFF7FFFu},
        {{-0.5f, 1.5f}, 0xFFFF0000u},
        {{nan, infinity}, 0xFFFF0000u},
        {{1.0f, -infinity}, 0x0000FFFFu},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.texCoord.x << ", " << row.texCoord.y);
        EXPECT_EQ(PackTexCoord(row.texCoord), row.word);
    }
}

TEST(coreModelVertex, TriangleModelPacksToHandComputedVertices)
{
    // Normal (0.6, 0, 0.8) and tangent (0.8, 0, -0.6, -1) at every vertex (see the import test).
    const coreImportMesh mesh = ImportFixture("triangle.md5mesh");
    const coreVector3 positions[] = {{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, -3.0f}, {0.0f, 2.0f, 0.0f}};
    const std::uint32_t texCoords[] = {0xFFFF0000u, 0xFFFFFFFFu, 0x00000000u};
    const struct
    {
        coreVertexPacking packing;
        std::uint32_t normal, tangent;
    } cases[] = {
        {CORE_PACKING_INT_2_10_10_10_REV, 0x19800132u, 0xACC00198u},
        {CORE_PACKING_BYTE, 0x0065004Cu, 0x80B30065u},
    };
    for (const auto& row : cases)
    {
        const std::vector<coreModelVertex> vertices = Pack(mesh, row.packing);
        ASSERT_EQ(vertices.size(), 3u);
        for (std::size_t i = 0u; i < 3u; ++i)
        {
            SCOPED_TRACE(testing::Message() << row.packing << " vertex " << i);
            // Positions are compared with a small tolerance, whereas the packed words below must
            // match bit for bit.
            EXPECT_NEAR((vertices[i].position - positions[i]).Length(), 0.0f, 1e-5f);
            EXPECT_EQ(vertices[i].texCoord, texCoords[i]);
            EXPECT_EQ(vertices[i].normal, row.normal);
            EXPECT_EQ(vertices[i].tangent, row.tangent);
        }
    }

    // The farthest vertex from the origin is (4, 0, -3), at sqrt(16 + 9) = 5. The maximum is taken
    // per axis, so (4, 2, 0) combines different vertices and is not itself a corner of the
    // triangle.
    const coreModelBounds bounds = MeasureModel(mesh.vertices.data(), mesh.vertices.size());
    EXPECT_NEAR(bounds.radius, 5.0f, 1e-5f);
    EXPECT_NEAR((bounds.maximum - coreVector3(4.0f, 2.0f, 0.0f)).Length(), 0.0f, 1e-5f);
}

TEST(coreModelVertex, BoxFacesPackToHandComputedVertices)
{
    // Per face, in the tool's order: the normal and the tangent along the face's right edge; the
    // texture's v runs down the face, so every frame is left-handed.
    const struct
    {
        // A component of 1 is stored as 0x1FF or 0x7F and one of -1 as 0x200 or 0x80, shifted to
        // its field. The leading 8 of each tangent is the handedness of -1.
        std::uint32_t normal, tangent, normalBytes, tangentBytes;
    } faces[] = {
        {0x000001FFu, 0x8007FC00u, 0x0000007Fu, 0x80007F00u}, // +x, tangent +y
        {0x00000200u, 0x80080000u, 0x00000080u, 0x80008000u}, // -x, tangent -y
        {0x0007FC00u, 0x80000200u, 0x00007F00u, 0x80000080u}, // +y, tangent -x
        {0x00080000u, 0x800001FFu, 0x00008000u, 0x8000007Fu}, // -y, tangent +x
        {0x1FF00000u, 0x800001FFu, 0x007F0000u, 0x8000007Fu}, // +z, tangent +x
        {0x20000000u, 0x800001FFu, 0x00800000u, 0x8000007Fu}, // -z, tangent +x
    };
    // The corners of each face: bottom left, bottom right, top left, top right.
    const std::uint32_t texCoords[] = {0xFFFF0000u, 0xFFFFFFFFu, 0x00000000u, 0x0000FFFFu};

    const coreImportMesh mesh = ImportFixture("box.md5mesh");
    const std::vector<coreModelVertex> wide = Pack(mesh, CORE_PACKING_INT_2_10_10_10_REV);
    const std::vector<coreModelVertex> narrow = Pack(mesh, CORE_PACKING_BYTE);
    ASSERT_EQ(wide.size(), 24u);
    // Vertices come in groups of four per face, so i / 4 picks the face and i % 4 the corner:
    // vertex 9 is the bottom right corner of the +y face.
    for (std::size_t i = 0u; i < 24u; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(wide[i].texCoord, texCoords[i % 4u]);
        EXPECT_EQ(wide[i].normal, faces[i / 4u].normal);
        EXPECT_EQ(wide[i].tangent, faces[i / 4u].tangent);
        EXPECT_EQ(narrow[i].normal, faces[i / 4u].normalBytes);
        EXPECT_EQ(narrow[i].tangent, faces[i / 4u].tangentBytes);
    }

    // Box 2 x 1 x 0.5: every corner lies sqrt(1 + 0.25 + 0.0625) from the centre.
    const coreModelBounds bounds = MeasureModel(mesh.vertices.data(), mesh.vertices.size());
    EXPECT_FLOAT_EQ(bounds.radius, std::sqrt(1.3125f));
    EXPECT_EQ(bounds.maximum, coreVector3(1.0f, 0.5f, 0.25f));
}

TEST(coreModelVertex, SameMeshAsMD5MeshAndMD3PacksTheSame)
{
    for (const char* shape : {"quad", "box"})
    {
        SCOPED_TRACE(shape);
        const coreImportMesh md5 = ImportFixture((std::string(shape) + ".md5mesh").c_str());
        const coreImportMesh md3 = ImportFixture((std::string(shape) + ".md3").c_str());
        // This has to stop the test on a mismatch, since the memcmp below takes its length from
        // the first mesh alone and would read past the end of a shorter second one.
        ASSERT_EQ(md5.vertices.size(), md3.vertices.size());
        EXPECT_EQ(md5.indices, md3.indices);

        for (const coreVertexPacking packing : PACKINGS)
        {
            const std::vector<coreModelVertex> first = Pack(md5, packing), second = Pack(md3, packing);
            // Comparing bytes is stricter than comparing values: it also tells 0.0 from -0.0, so
            // both importers must produce identical floats.
            EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(coreModelVertex)), 0) << packing;
        }

        const coreModelBounds first = MeasureModel(md5.vertices.data(), md5.vertices.size());
        const coreModelBounds second = MeasureModel(md3.vertices.data(), md3.vertices.size());
        EXPECT_EQ(first.radius, second.radius);
        EXPECT_EQ(first.maximum, second.maximum);
    }
}

TEST(coreModelVertex, BoundsKeepMaximaAtLeastZero)
{
    // Fits a float, but its square does not, and neither does the length of a vector with three
    // such components (about 5.2e38). The radius is therefore expected to stop at the largest
    // float, while the maximum keeps the value itself.
    const float huge = 3e38f;
    const struct
    {
        const char* name;
        std::vector<coreVector3> positions;
        float radius;
        // Starts from zero on every axis: in the mixed row no y is above 0, so y stays 0, although
        // the radius of 3 comes from the vertex at x = -3.
        coreVector3 maximum;
    } cases[] = {
        {"no vertex", {}, 0.0f, {0.0f, 0.0f, 0.0f}},
        {"mixed", {{1.0f, -2.0f, 0.5f}, {-3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.5f}}, 3.0f, {1.0f, 0.0f, 0.5f}},
        {"all below zero", {{-1.0f, -1.0f, -1.0f}}, std::sqrt(3.0f), {0.0f, 0.0f, 0.0f}},
        {"past the float range when squared", {{huge, huge, huge}}, std::numeric_limits<float>::max(), {huge, huge, huge}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        std::vector<coreImportVertex> vertices(row.positions.size());
        for (std::size_t i = 0u; i < vertices.size(); ++i) vertices[i].position = row.positions[i];
        // For the row without vertices this passes a count of 0 and a pointer that may be null,
        // and expects zero bounds back.
        const coreModelBounds bounds = MeasureModel(vertices.data(), vertices.size());
        EXPECT_FLOAT_EQ(bounds.radius, row.radius);
        EXPECT_EQ(bounds.maximum, row.maximum);
    }
}
