// Tests of the md5mesh tool's shapes and writers, read back through the engine's readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/coreImport.h"
#include "tests/support/coreTestSupport.h"
#include "tools/md5mesh/toolMesh.h"
#include "tools/md5mesh/toolMeshWriter.h"

namespace
{
struct Shape
{
    const char* name;
    toolMesh mesh;
    bool isClosed; // convex and around the origin, so every face points away from it
};

std::vector<Shape> Shapes()
{
    return {
        {"quad", toolMesh::Quad(2.0f, 3.0f), false},
        {"box", toolMesh::Box(2.0f, 1.0f, 0.5f), true},
        {"sphere", toolMesh::Sphere(1.5f, 5, 7), true},
        {"small sphere", toolMesh::Sphere(1.0f, 2, 3), true},
        {"cylinder", toolMesh::Cylinder(0.5f, 2.0f, 9), true},
        {"thin cylinder", toolMesh::Cylinder(0.05f, 10.0f, 3), true},
    };
}

coreImportMesh ReadMD5(const toolMesh& mesh)
{
    std::string text;
    EXPECT_EQ(WriteMD5Mesh(mesh, "default", "test", &text), "");
    coreImportMesh imported;
    EXPECT_EQ(ImportMD5(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &imported), CORE_OK);
    return imported;
}

coreImportMesh ReadMD3(const toolMesh& mesh)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(WriteMD3(mesh, "default", &bytes), "");
    coreImportMesh imported;
    EXPECT_EQ(ImportMD3(bytes.data(), bytes.size(), &imported), CORE_OK);
    return imported;
}

coreVector3 FaceNormal(const std::vector<coreVector3>& positions, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    return coreVector3::Cross(positions[b] - positions[a], positions[c] - positions[a]);
}
}

TEST(toolMesh, ShapesReadBackThroughBothFormats)
{
    for (const Shape& shape : Shapes())
    {
        SCOPED_TRACE(shape.name);
        const toolMesh& mesh = shape.mesh;
        const std::vector<std::uint16_t> triangles(mesh.triangles.begin(), mesh.triangles.end());

        // md5mesh numbers are written in full, so positions and texture coordinates come back
        // exactly; both readers give the shape's own triangles in its own winding.
        const coreImportMesh md5 = ReadMD5(mesh);
        ASSERT_EQ(md5.vertices.size(), mesh.positions.size());
        EXPECT_EQ(md5.indices, triangles);
        std::vector<bool> isUsed(mesh.positions.size(), false);
        for (const std::uint32_t index : mesh.triangles) isUsed[index] = true;
        for (std::size_t i = 0u; i < mesh.positions.size(); ++i)
        {
            EXPECT_EQ(md5.vertices[i].position, mesh.positions[i]) << i;
            EXPECT_EQ(md5.vertices[i].texCoord, mesh.texCoords[i]) << i;
            // The normals computed from the faces lean the shape's way, however coarse it is.
            if (isUsed[i])
            {
                EXPECT_GT(coreVector3::Dot(md5.vertices[i].normal, mesh.normals[i]), 0.0f) << i;
            }
        }

        // md3 keeps positions in steps of 1/64 and normals in steps of 1/256 turn.
        const coreImportMesh md3 = ReadMD3(mesh);
        ASSERT_EQ(md3.vertices.size(), mesh.positions.size());
        EXPECT_EQ(md3.indices, triangles);
        for (std::size_t i = 0u; i < mesh.positions.size(); ++i)
        {
            EXPECT_LE((md3.vertices[i].position - mesh.positions[i]).Length(), 0.5f / 64.0f * 1.8f) << i;
            EXPECT_EQ(md3.vertices[i].texCoord, mesh.texCoords[i]) << i;
            EXPECT_GT(coreVector3::Dot(md3.vertices[i].normal, mesh.normals[i]), 0.999f) << i;
        }
    }
}

TEST(toolMesh, FacesPointOutwards)
{
    for (const Shape& shape : Shapes())
    {
        SCOPED_TRACE(shape.name);
        const toolMesh& mesh = shape.mesh;
        for (std::size_t i = 0u; i < mesh.triangles.size(); i += 3u)
        {
            const std::uint32_t a = mesh.triangles[i], b = mesh.triangles[i + 1u], c = mesh.triangles[i + 2u];
            const coreVector3 normal = FaceNormal(mesh.positions, a, b, c);
            const coreVector3 centre = (mesh.positions[a] + mesh.positions[b] + mesh.positions[c]) / 3.0f;
            EXPECT_GT(normal.Length(), 0.0f) << "degenerate triangle " << i / 3u;
            if (shape.isClosed)
            {
                EXPECT_GT(coreVector3::Dot(normal, centre), 0.0f) << "triangle " << i / 3u;
            }
            EXPECT_GT(coreVector3::Dot(normal, mesh.normals[a]), 0.0f) << "triangle " << i / 3u;
        }
    }
}

TEST(toolMesh, QuadIsInStripOrder)
{
    // A 4-vertex model is drawn as a strip of (0, 1, 2) and (2, 1, 3); both must face +z, the
    // quad's normal, and cover the whole quad.
    const toolMesh mesh = toolMesh::Quad(2.0f, 3.0f);
    ASSERT_EQ(mesh.positions.size(), 4u);
    EXPECT_EQ(mesh.triangles, (std::vector<std::uint32_t>{0u, 1u, 2u, 2u, 1u, 3u}));
    for (const auto& strip : {std::vector<std::uint32_t>{0u, 1u, 2u}, std::vector<std::uint32_t>{2u, 1u, 3u}})
    {
        const coreVector3 normal = FaceNormal(mesh.positions, strip[0], strip[1], strip[2]);
        EXPECT_EQ(normal, coreVector3(0.0f, 0.0f, 3.0f * 2.0f));
    }
}

TEST(toolMesh, WritersRejectWhatTheFormatsCannotHold)
{
    const struct
    {
        const char* name;
        toolMesh mesh;
        std::string shader;
        bool failsMD5;
    } cases[] = {
        {"more than 65536 vertices", toolMesh::Sphere(1.0f, 256, 256), "default", true},
        {"shader with a blank", toolMesh::Quad(1.0f, 1.0f), "two words", true},
        {"shader with a quote", toolMesh::Quad(1.0f, 1.0f), "a\"b", true},
        {"empty shader", toolMesh::Quad(1.0f, 1.0f), "", true},
        {"no vertex", toolMesh(), "default", true},
        {"positions past the md3 range", toolMesh::Box(1024.0f, 1.0f, 1.0f), "default", false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        std::string text;
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(WriteMD5Mesh(row.mesh, row.shader, "test", &text).empty(), !row.failsMD5);
        EXPECT_FALSE(WriteMD3(row.mesh, row.shader, &bytes).empty());
    }

    // The largest sphere whose indices still fit: 255 rings of 256 segments.
    std::string text;
    EXPECT_EQ(WriteMD5Mesh(toolMesh::Sphere(1.0f, 255, 255), "default", "test", &text), "");
}
