// Tests of the md5mesh and md3 readers, their normals and tangent frames, and the choice of reader.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/graphics/coreImport.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// Checks the md5mesh and md3 readers on fixture files and on copies of them with single spots
// changed. A test loads a fixture, patches text with Replaced or bytes with Patched, hands the
// result to a reader through Import and compares status, vertices and indices; ExpectRejected
// sends bytes through ImportModel and looks at its log too. Degenerate geometry comes from
// SingleJointText instead, which writes an md5mesh text around given vertices. For md3 the
// positions to patch come from LayoutOf, taken from the intact fixture.
std::vector<std::uint8_t> Fixture(const char* name)
{
    const std::vector<std::uint8_t> bytes = coreReadBytes(std::string(VELLUNOR_TEST_DATA) + "/models/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

std::string FixtureText(const char* name)
{
    const std::vector<std::uint8_t> bytes = Fixture(name);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The readers get a buffer of exactly the file's size, so the sanitizer build sees any read past it.
coreStatus Import(coreStatus (*reader)(const std::uint8_t*, std::size_t, coreImportMesh*), const std::vector<std::uint8_t>& bytes, coreImportMesh* mesh)
{
    // An empty file gets one byte of room while the reader is still told size 0, so it meets an
    // empty file and not a missing pointer.
    auto exact = std::make_unique<std::uint8_t[]>(bytes.size() + (bytes.empty() ? 1u : 0u));
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    return reader(exact.get(), bytes.size(), mesh);
}

coreStatus ImportText(const std::string& text, coreImportMesh* mesh)
{
    return Import(ImportMD5, Bytes(text), mesh);
}

// The text with its first occurrence of a part replaced; the part must be there.
std::string Replaced(std::string text, const std::string& part, const std::string& replacement)
{
    // Only the first match counts, so a part has to be long enough to name the right spot. A
    // missing part fails the test but returns the text unchanged.
    const std::size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    if (at != std::string::npos) text.replace(at, part.size(), replacement);
    return text;
}

std::string ReplacedAll(std::string text, const std::string& part, const std::string& replacement)
{
    // Goes on behind the replacement: with "\n" turned into "\r\n" the new text holds the part
    // again, and a search from the same place would never end.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + replacement.size())) text.replace(at, part.size(), replacement);
    return text;
}

std::int32_t Int32At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// Works on its own copy, so the source stays intact for the next row. The type of the value sets
// how many bytes are overwritten, which is why callers spell out std::int32_t; the vector does not
// grow, so offset plus size has to lie inside it.
template <typename T>
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
    return bytes;
}

void ExpectNear(const coreVector3& actual, const coreVector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// What every vertex must have, whatever its triangles: a finite unit normal, a finite unit
// tangent perpendicular to it, and a handedness of exactly +1 or -1.
void ExpectSoundFrame(const coreImportVertex& vertex)
{
    const coreVector3 tangent = vertex.tangent.xyz();
    for (const float value : {vertex.normal.x, vertex.normal.y, vertex.normal.z, tangent.x, tangent.y, tangent.z}) ASSERT_TRUE(std::isfinite(value));
    EXPECT_NEAR(vertex.normal.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(tangent.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(coreVector3::Dot(vertex.normal, tangent), 0.0f, 1e-5f);
    EXPECT_TRUE(vertex.tangent.w == 1.0f || vertex.tangent.w == -1.0f) << vertex.tangent.w;
}

// The escaped log line of a model warning.
std::string ModelWarning(const std::string& path, const std::string& what)
{
    // The log is HTML, with brackets written as character codes, so the expected text has to carry
    // the same codes and markup.
    return "Model <span class=\"data\">&#40;" + path + "&#41;</span> " + what;
}

const std::string NOT_LOADED = "could not be loaded";
const std::string NOT_IDENTIFIED = "could not be identified <span class=\"data\">&#40;valid extensions: md5[mesh], md3&#41;</span>";

// Moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
std::size_t CountOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0u;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1u)) ++count;
    return count;
}

// A rejected file leaves an empty mesh, even one that held an earlier model, and the model's
// path in exactly one warning.
void ExpectRejected(const char* path, const std::vector<std::uint8_t>& bytes)
{
    coreTestLog log;
    coreImportMesh mesh;
    // Filled beforehand, so that the checks below prove that the import empties the mesh and does
    // not just leave a new one alone.
    mesh.vertices.resize(3u);
    mesh.indices.resize(3u);
    EXPECT_EQ(ImportModel(path, bytes.data(), bytes.size(), &mesh), CORE_BAD_DATA);
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.indices.empty());

    const std::string lines = log.Lines();
    EXPECT_EQ(CountOf(lines, ModelWarning(path, NOT_LOADED)), 1u) << lines;
    EXPECT_EQ(CountOf(lines, "class=\"warning\""), 1u) << lines;
}

// An md5mesh text of one joint at the origin without rotation, so every vertex lies at its
// weight's position. The triangles are given in the engine's winding.
struct TestVertex
{
    coreVector3 position;
    coreVector2 texCoord;
};

// Vertex i uses the one weight i with a share of 1, so the reader's weighted sum gives back the
// position as written. Empty lists give a mesh with all its counts 0, which the test of the
// reader's choice uses. The number of indices has to be a multiple of three.
std::string SingleJointText(const std::vector<TestVertex>& vertices, const std::vector<std::uint16_t>& triangles)
{
    std::ostringstream text;
    // Nine significant digits bring every finite float back unchanged; the default of six would
    // turn 1.0000001 into 1 and take that case away.
    text.precision(9);
    text << "MD5Version 10\ncommandline \"\"\nnumJoints 1\nnumMeshes 1\njoints {\n\t\"origin\" -1 ( 0 0 0 ) ( 0 0 0 )\n}\nmesh {\n\tshader \"test\"\n";
    text << "\tnumverts " << vertices.size() << "\n";
    for (std::size_t i = 0u; i < vertices.size(); ++i) text << "\tvert " << i << " ( " << vertices[i].texCoord.x << " " << vertices[i].texCoord.y << " ) " << i << " 1\n";
    text << "\tnumtris " << triangles.size() / 3u << "\n";
    // Second and third index change places here because the reader changes them back: (0, 1, 2) is
    // written as "0 2 1" and read as 0, 1, 2.
    for (std::size_t i = 0u; i < triangles.size(); i += 3u) text << "\ttri " << i / 3u << " " << triangles[i] << " " << triangles[i + 2u] << " " << triangles[i + 1u] << "\n";
    text << "\tnumweights " << vertices.size() << "\n";
    for (std::size_t i = 0u; i < vertices.size(); ++i)
    {
        const coreVector3& p = vertices[i].position;
        text << "\tweight " << i << " 0 1 ( " << p.x << " " << p.y << " " << p.z << " )\n";
    }
    text << "}\n";
    return text.str();
}

// The surface of the box fixture and the offsets of its fields.
constexpr std::size_t MD3_SURFACE_COUNT = 84u;
constexpr std::size_t MD3_SURFACE_OFFSET = 100u;
// From here on the offsets count from the start of the surface, while the two above count from the
// start of the file. Hence 84 and 100 appear twice with different meanings.
constexpr std::size_t MD3_VERTEX_COUNT = 80u;
constexpr std::size_t MD3_TRIANGLE_COUNT = 84u;
constexpr std::size_t MD3_TRIANGLE_OFFSET = 88u;
constexpr std::size_t MD3_TEXCOORD_OFFSET = 96u;
constexpr std::size_t MD3_VERTEX_OFFSET = 100u;
constexpr std::size_t MD3_END_OFFSET = 104u;

struct MD3Layout
{
    std::size_t surface, triangles, texCoords, vertices;
};

// The surface stores its offsets relative to itself, so its own position is added to each. They
// are used unchecked, so this is for an intact fixture, before any offset is patched.
MD3Layout LayoutOf(const std::vector<std::uint8_t>& bytes)
{
    const std::size_t surface = static_cast<std::size_t>(Int32At(bytes, MD3_SURFACE_OFFSET));
    return {surface, surface + Int32At(bytes, surface + MD3_TRIANGLE_OFFSET), surface + Int32At(bytes, surface + MD3_TEXCOORD_OFFSET), surface + Int32At(bytes, surface + MD3_VERTEX_OFFSET)};
}
}

TEST(coreImport, MD5TriangleGivesItsHandComputedVertices)
{
    // Vertex 1 hangs on the turned joint, vertex 2 half on each joint (see the file's weights).
    coreImportMesh mesh;
    ASSERT_EQ(Import(ImportMD5, Fixture("triangle.md5mesh"), &mesh), CORE_OK);
    ASSERT_EQ(mesh.vertices.size(), 3u);

    const coreVector3 positions[] = {{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, -3.0f}, {0.0f, 2.0f, 0.0f}};
    const coreVector2 texCoords[] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (std::size_t i = 0u; i < 3u; ++i)
    {
        SCOPED_TRACE(i);
        const coreImportVertex& vertex = mesh.vertices[i];
        ExpectNear(vertex.position, positions[i]);
        EXPECT_EQ(vertex.texCoord, texCoords[i]);

        // Normal: (0.8, 0, -0.6) x (0, 1, 0), the two edges from vertex 0 normalised. Tangent:
        // along u, which grows along the first edge; v falls along the second one, so the frame is
        // left-handed.
        ExpectNear(vertex.normal, coreVector3(0.6f, 0.0f, 0.8f));
        ExpectNear(vertex.tangent.xyz(), coreVector3(0.8f, 0.0f, -0.6f));
        // Normal x tangent is (0, 1, 0), but v grows along (0, -1, 0), so the sign is -1.
        EXPECT_EQ(vertex.tangent.w, -1.0f);
    }

    // "tri 0 0 2 1" is kept as first, third, second; the second mesh is dropped.
    EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0u, 1u, 2u}));
}

TEST(coreImport, MD5TriangleOrderIsReversed)
{
    const std::string text = Replaced(FixtureText("triangle.md5mesh"), "tri 0 0 2 1", "tri 0 0 1 2");
    coreImportMesh mesh;
    ASSERT_EQ(ImportText(text, &mesh), CORE_OK);
    EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0u, 2u, 1u}));

    // The other winding turns the normal around; the tangent and handedness do not change.
    ExpectNear(mesh.vertices[0].normal, coreVector3(-0.6f, 0.0f, -0.8f));
    ExpectNear(mesh.vertices[0].tangent.xyz(), coreVector3(0.8f, 0.0f, -0.6f));
    // The sign turns with the normal: normal x tangent is now (0, -1, 0), the direction in which v
    // grows, so w is +1 where the fixture's own winding gives -1.
    EXPECT_EQ(mesh.vertices[0].tangent.w, 1.0f);
}

TEST(coreImport, MD5SpellingsOfTheSameFileReadTheSame)
{
    const std::string base = FixtureText("triangle.md5mesh");
    // The last mesh of the file, which the reader parses but does not keep. The row "a third mesh"
    // appends it again and raises numMeshes to match.
    const std::string droppedMesh = base.substr(base.rfind("mesh {"));
    coreImportMesh expected;
    ASSERT_EQ(ImportText(base, &expected), CORE_OK);

    // Each row must give the same model as the plain fixture. 1e-50 is too small for a float and
    // still has to load, while the malformed test wants 2e-400, too small even for a double,
    // rejected. In "-.0" the minus sign must leave no trace in the result.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"carriage returns", ReplacedAll(base, "\n", "\r\n")},
        {"blanks for tabs", ReplacedAll(base, "\t", " ")},
        {"no final line end", base.substr(0u, base.size() - 1u)},
        {"plus signs", Replaced(base, "( 1 2 3 )", "( +1 +2 +3 )")},
        {"other float spellings", Replaced(base, "weight 2 0 0.5 ( 0 4 0 )", "weight 2 0 5e-1 ( 0. 4.0 -.0 )")},
        {"comment lines before records", Replaced(Replaced(base, "\tnumtris", "// before the count\n\tnumtris"), "mesh {", "/ one slash is enough\nmesh {")},
        {"comment after a record", Replaced(base, "vert 1 ( 1 1 ) 1 1", "vert 1 ( 1 1 ) 1 1 // trailing")},
        {"a third mesh", Replaced(base, "numMeshes 2", "numMeshes 3") + droppedMesh},
        {"number too small for a float", Replaced(base, "weight 0 0 1 ( 0 0 0 )", "weight 0 0 1 ( 1e-50 0 0 )")},
        {"version keyword with a tail", Replaced(base, "MD5Version 10", "MD5VersionX 10")},
        {"quoted texts with blanks", Replaced(Replaced(base, "commandline \"\"", "commandline \"-game vellunor  \""), "\"arm\"", "\"left arm\"")},
        {"quoted text running into a token", Replaced(base, "shader \"triangle\"", "shader \"tri angle\"x")},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreImportMesh mesh;
        ASSERT_EQ(ImportText(row.text, &mesh), CORE_OK);
        ASSERT_EQ(mesh.vertices.size(), expected.vertices.size());
        // Compares bytes rather than values within a tolerance, so a different rounding or a -0 in
        // place of 0 fails too.
        EXPECT_EQ(std::memcmp(mesh.vertices.data(), expected.vertices.data(), mesh.vertices.size() * sizeof(coreImportVertex)), 0);
        EXPECT_EQ(mesh.indices, expected.indices);
    }
}

// Texts other tools write with blanks (command line, joint and shader names) are read whole,
// brackets inside included, and the model is the same as with one-word texts.
TEST(coreImport, MD5QuotedTextsWithBlanksAreReadWhole)
{
    coreImportMesh expected, mesh;
    ASSERT_EQ(Import(ImportMD5, Fixture("triangle.md5mesh"), &expected), CORE_OK);
    ASSERT_EQ(Import(ImportMD5, Fixture("quoted_texts.md5mesh"), &mesh), CORE_OK);
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(std::memcmp(mesh.vertices.data(), expected.vertices.data(), mesh.vertices.size() * sizeof(coreImportVertex)), 0);
    EXPECT_EQ(mesh.indices, expected.indices);
}

// Empty meshes before the first one with vertices are passed over, not taken as the model.
TEST(coreImport, MD5TheFirstMeshWithVerticesIsKept)
{
    coreImportMesh mesh;
    ASSERT_EQ(Import(ImportMD5, Fixture("empty_first_mesh.md5mesh"), &mesh), CORE_OK);
    ASSERT_EQ(mesh.vertices.size(), 3u);
    const coreVector3 positions[] = {{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, -3.0f}, {0.0f, 2.0f, 0.0f}};
    for (std::size_t i = 0u; i < 3u; ++i) ExpectNear(mesh.vertices[i].position, positions[i]);
    EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0u, 1u, 2u}));

    // Through the model import too, without a warning; a file of empty meshes only still fails.
    coreTestLog log;
    const std::vector<std::uint8_t> bytes = Fixture("empty_first_mesh.md5mesh");
    EXPECT_EQ(ImportModel("data/models/empty_first_mesh.md5mesh", bytes.data(), bytes.size(), &mesh), CORE_OK);
    EXPECT_EQ(CountOf(log.Lines(), "class=\"warning\""), 0u);
    const std::string text(bytes.begin(), bytes.end());
    // Cuts the text off where the mesh with vertices begins and lowers numMeshes with it, so that
    // the rejection is due to the lack of vertices and not to a count larger than the list.
    const std::string onlyEmpty = Replaced(text.substr(0u, text.find("mesh {\n\tshader \"triangle\"")), "numMeshes 4", "numMeshes 2");
    ExpectRejected("data/models/only_empty.md5mesh", Bytes(onlyEmpty));
}

// Each row spoils one spot of a fixture that loads, so a rejection can be traced to that spot. The
// mesh that is not kept is still checked: the two rows about the second mesh spoil only that one.
TEST(coreImport, MD5MalformedFilesAreRejected)
{
    const std::string base = FixtureText("triangle.md5mesh");
    // Some values would look right after a narrow conversion: 4294967298 is 2^32 + 2 and would
    // wrap to the true joint count 2, and triangle index 65536 would become 0 in 16 bits. A first
    // weight of 2147483647 plus a count of 2 passes the 32-bit limit, and 3 plus 2 asks for weight
    // 4 of a list that ends at 3. A share of 10 times 3e38 overflows only in the computed
    // position, though both numbers are valid floats.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"only a comment", "  \n// nothing here\n"},
        {"version 11", Replaced(base, "MD5Version 10", "MD5Version 11")},
        {"no version keyword", Replaced(base, "MD5Version 10", "MD5Versio 10")},
        {"version not a number", Replaced(base, "MD5Version 10", "MD5Version ten")},
        {"unclosed command line", Replaced(base, "commandline \"\"", "commandline \"two words")},
        {"joint name closed on the next line", Replaced(base, "\"root\"", "\"root\n\"")},
        {"unclosed joint name", Replaced(base, "\"root\"", "\"root")},
        {"no mesh", Replaced(base, "numMeshes 2", "numMeshes 0")},
        {"negative joint count", Replaced(base, "numJoints 2", "numJoints -1")},
        {"more joints than the text holds", Replaced(base, "numJoints 2", "numJoints 2147483647")},
        {"joint count past 32 bits", Replaced(base, "numJoints 2", "numJoints 4294967298")},
        {"more joints than listed", Replaced(base, "numJoints 2", "numJoints 3")},
        {"parent past the joints", Replaced(base, "\"arm\"\t0", "\"arm\"\t2")},
        {"parent below -1", Replaced(base, "\"arm\"\t0", "\"arm\"\t-2")},
        {"joint position not a number", Replaced(base, "( 1 2 3 )", "( 1 x 3 )")},
        {"float past the float range", Replaced(base, "( 1 2 3 )", "( 1 2e39 3 )")},
        {"float past the double range", Replaced(base, "( 1 2 3 )", "( 1 2e400 3 )")},
        {"tiny float past the double range", Replaced(base, "( 1 2 3 )", "( 1 2e-400 3 )")},
        {"infinite float", Replaced(base, "( 1 2 3 )", "( 1 inf 3 )")},
        {"NaN float", Replaced(base, "( 1 2 3 )", "( 1 nan 3 )")},
        {"negative vertex count", Replaced(base, "numverts 3", "numverts -3")},
        {"more vertices than the text holds", Replaced(base, "numverts 3", "numverts 2147483647")},
        {"more vertices than listed", Replaced(base, "numverts 3", "numverts 4")},
        {"negative first weight", Replaced(base, "vert 0 ( 0 1 ) 0 1", "vert 0 ( 0 1 ) -1 1")},
        {"negative weight count of a vertex", Replaced(base, "vert 0 ( 0 1 ) 0 1", "vert 0 ( 0 1 ) 0 -1")},
        {"weights past the list", Replaced(base, "vert 2 ( 0 0 ) 2 2", "vert 2 ( 0 0 ) 3 2")},
        {"weight range past 32 bits", Replaced(base, "vert 2 ( 0 0 ) 2 2", "vert 2 ( 0 0 ) 2147483647 2")},
        {"more triangles than the text holds", Replaced(base, "numtris 1", "numtris 2147483647")},
        {"more weights than the text holds", Replaced(base, "numweights 4", "numweights 2147483647")},
        {"triangle index past the vertices", Replaced(base, "tri 0 0 2 1", "tri 0 0 3 1")},
        {"triangle index past 16 bits", Replaced(base, "tri 0 0 2 1", "tri 0 0 65536 1")},
        {"negative triangle index", Replaced(base, "tri 0 0 2 1", "tri 0 0 -1 1")},
        {"negative weight count", Replaced(base, "numweights 4", "numweights -4")},
        {"weight joint past the joints", Replaced(base, "weight 1 1 1", "weight 1 2 1")},
        {"negative weight joint", Replaced(base, "weight 1 1 1", "weight 1 -1 1")},
        {"positions past the float range", Replaced(base, "weight 0 0 1 ( 0 0 0 )", "weight 0 0 10 ( 3e38 0 0 )")},
        {"broken second mesh", Replaced(base, "numverts 1", "numverts one")},
        {"second mesh naming a missing joint", Replaced(base, "weight 0 1 1 ( 9 9 9 )", "weight 0 5 1 ( 9 9 9 )")},
        {"no closing brace", base.substr(0u, base.rfind('}'))},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreImportMesh mesh;
        EXPECT_EQ(ImportText(row.text, &mesh), CORE_BAD_DATA);
        // The second run goes through ImportModel, where the extension in the path picks the
        // md5mesh reader, and checks the emptied mesh and the log as well.
        ExpectRejected("data/models/bad.md5mesh", Bytes(row.text));
    }
}

TEST(coreImport, MD5EveryCutFileIsRejected)
{
    // Up to the last closing brace every byte is needed; whatever follows it is not.
    const std::string text = FixtureText("triangle.md5mesh");
    // One past the last brace, so the prefix of exactly this size is the shortest one that loads.
    const std::size_t needed = text.rfind('}') + 1u;
    for (std::size_t size = 0u; size <= text.size(); ++size)
    {
        SCOPED_TRACE(size);
        coreImportMesh mesh;
        EXPECT_EQ(ImportText(text.substr(0u, size), &mesh), size < needed ? CORE_BAD_DATA : CORE_OK);
    }
}

// Where triangles give no usable direction, the rows expect a fixed frame: normal (0, 0, 1) and
// tangent (1, 0, 0) with sign +1. With the texture coordinates on a line the normal is (1, 0, 0),
// along which that tangent cannot lie, so (0, 1, 0) is expected. Two opposite faces cancel to a
// zero sum and get the fixed normal too. Every row must load all the same, whatever its geometry.
TEST(coreImport, DegenerateTrianglesGetFiniteFrames)
{
    // The largest float is about 3.4e38, so huge fits but the edge from huge to -huge overflows.
    // The square of tiny, 1e-60, is below the float range and becomes 0, so a length or cross
    // product taken straight from such edges would vanish, yet that row expects the true normal.
    const float huge = 3e38f, tiny = 1e-30f;
    const struct
    {
        const char* name;
        std::vector<TestVertex> vertices;
        std::vector<std::uint16_t> triangles;
        // False where only a sound frame is asked for; normal and tangent are then left empty and
        // not compared.
        bool hasExpected;
        coreVector3 normal; // of vertex 0
        coreVector4 tangent;
    } cases[] = {
        {"zero-length edge", {{{0, 0, 0}, {0, 0}}, {{0, 0, 0}, {1, 0}}, {{1, 0, 0}, {0, 1}}}, {0, 1, 2}, false, {}, {}},
        {"all corners in one point", {{{1, 2, 3}, {0, 0}}, {{1, 2, 3}, {1, 0}}, {{1, 2, 3}, {0, 1}}}, {0, 1, 2}, true, {0, 0, 1}, {1, 0, 0, 1}},
        {"corners on a line", {{{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{2, 0, 0}, {0, 1}}}, {0, 1, 2}, false, {}, {}},
        {"one texture coordinate at every corner", {{{0, 0, 0}, {0.5f, 0.5f}}, {{1, 0, 0}, {0.5f, 0.5f}}, {{0, 1, 0}, {0.5f, 0.5f}}}, {0, 1, 2}, true, {0, 0, 1}, {1, 0, 0, 1}},
        {"texture coordinates on a line", {{{0, 0, 0}, {0, 0}}, {{0, 1, 0}, {1, 1}}, {{0, 0, 1}, {2, 2}}}, {0, 1, 2}, true, {1, 0, 0}, {0, 1, 0, 1}},
        {"texture coordinates nearly on a line", {{{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 1}}, {{0, 1, 0}, {1, 1.0000001f}}}, {0, 1, 2}, false, {}, {}},
        {"edges past the float range", {{{huge, 0, 0}, {0, 0}}, {{-huge, 0, 0}, {1, 0}}, {{0, huge, 0}, {0, 1}}}, {0, 1, 2}, false, {}, {}},
        {"tiny triangle", {{{0, 0, 0}, {0, 1}}, {{tiny, 0, 0}, {1, 1}}, {{0, tiny, 0}, {0, 0}}}, {0, 1, 2}, true, {0, 0, 1}, {1, 0, 0, -1}},
        {"two faces that cancel", {{{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{0, 1, 0}, {0, 1}}}, {0, 1, 2, 0, 2, 1}, true, {0, 0, 1}, {1, 0, 0, 1}},
        // The second triangle's tangent overflows; the first one's must survive at vertex 0.
        {"one overflowing triangle beside a good one", {{{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {0, 1}}, {{0, 1, 0}, {1, 0}}, {{huge, 0, 0}, {1e-10f, 0}}, {{0, huge, 0}, {0, 1e-10f}}}, {0, 1, 2, 0, 3, 4}, true, {0, 0, 1}, {0, 1, 0, -1}},
        {"vertex without triangle", {{{5, 5, 5}, {0, 0}}, {{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{0, 1, 0}, {0, 1}}}, {1, 2, 3}, true, {0, 0, 1}, {1, 0, 0, 1}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreImportMesh mesh;
        ASSERT_EQ(ImportText(SingleJointText(row.vertices, row.triangles), &mesh), CORE_OK);
        ASSERT_EQ(mesh.vertices.size(), row.vertices.size());
        for (const coreImportVertex& vertex : mesh.vertices) ExpectSoundFrame(vertex);
        if (row.hasExpected)
        {
            ExpectNear(mesh.vertices[0].normal, row.normal);
            ExpectNear(mesh.vertices[0].tangent.xyz(), row.tangent.xyz());
            EXPECT_EQ(mesh.vertices[0].tangent.w, row.tangent.w);
        }
    }
}

TEST(coreImport, MD3VerticesNormalsAndTriangles)
{
    // The first vertex and the first triangle of the box are replaced by hand-made ones.
    std::vector<std::uint8_t> bytes = Fixture("box.md3");
    const MD3Layout layout = LayoutOf(bytes);
    // Md3 stores positions in steps of 1/64, so these must come out as 1, -2 and 0.5.
    const std::int16_t position[3] = {64, -128, 32};
    std::memcpy(bytes.data() + layout.vertices, position, sizeof(position));
    bytes = Patched(bytes, layout.triangles, std::int32_t{0});
    bytes = Patched(bytes, layout.triangles + 4u, std::int32_t{1});
    bytes = Patched(bytes, layout.triangles + 8u, std::int32_t{2});

    const float diagonal = std::sqrt(0.5f);
    const struct
    {
        // Two angles with 256 steps to the full circle: a is measured from the z axis, b around it
        // from the x axis. For (32, 96), which is 45 and 135 degrees, x = sin 45 * cos 135 = -0.5,
        // y = sin 45 * sin 135 = 0.5 and z = cos 45 = 0.7071.
        std::uint8_t a, b;
        coreVector3 normal;
    } cases[] = {
        {0, 0, {0, 0, 1}},
        {128, 0, {0, 0, -1}},
        {64, 0, {1, 0, 0}},
        {64, 64, {0, 1, 0}},
        {64, 128, {-1, 0, 0}},
        {64, 192, {0, -1, 0}},
        {32, 0, {diagonal, 0, diagonal}},
        {32, 96, {-0.5f, 0.5f, diagonal}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << int(row.a) << ", " << int(row.b));
        // A vertex record is 8 bytes: three 16-bit coordinates, then the angle bytes at 6 and 7.
        bytes[layout.vertices + 6u] = row.a;
        bytes[layout.vertices + 7u] = row.b;
        coreImportMesh mesh;
        ASSERT_EQ(Import(ImportMD3, bytes, &mesh), CORE_OK);
        ASSERT_EQ(mesh.vertices.size(), 24u);
        // Exact comparison works because these multiples of 1/64 have exact float values.
        EXPECT_EQ(mesh.vertices[0].position, coreVector3(1.0f, -2.0f, 0.5f));
        ExpectNear(mesh.vertices[0].normal, row.normal, 1e-6f);

        // The file's triangle (0, 1, 2) is drawn as (2, 1, 0).
        EXPECT_EQ(std::vector<std::uint16_t>(mesh.indices.begin(), mesh.indices.begin() + 3), (std::vector<std::uint16_t>{2u, 1u, 0u}));
        for (const coreImportVertex& vertex : mesh.vertices) ExpectSoundFrame(vertex);
    }
}

TEST(coreImport, NormalAlongTheTangentGivesAPerpendicularTangent)
{
    // The -y face of the box (vertices 12 to 15, in the xz plane) gets texture coordinates whose
    // u grows along (1, 0, 1), and normals of bytes (32, 0), which point the same way. What is
    // left of the tangent after taking out the normal is then only rounding, along the normal.
    std::vector<std::uint8_t> bytes = Fixture("box.md3");
    const MD3Layout layout = LayoutOf(bytes);
    const coreVector2 texCoords[] = {{-0.625f, -0.375f}, {0.375f, 0.625f}, {-0.375f, -0.625f}, {0.625f, 0.375f}};
    for (std::size_t i = 0u; i < 4u; ++i)
    {
        // A texture coordinate is two floats, so both tables advance by 8 bytes per vertex and
        // vertex 12 + i is found at the same step in each.
        bytes = Patched(bytes, layout.texCoords + 8u * (12u + i), texCoords[i]);
        bytes[layout.vertices + 8u * (12u + i) + 6u] = 32u;
        bytes[layout.vertices + 8u * (12u + i) + 7u] = 0u;
    }

    coreImportMesh mesh;
    ASSERT_EQ(Import(ImportMD3, bytes, &mesh), CORE_OK);
    for (std::size_t i = 12u; i < 16u; ++i)
    {
        SCOPED_TRACE(i);
        // Normalising the rounding that is left over would give a tangent of length 1 that lies
        // along the normal; the perpendicularity check inside catches that.
        ExpectSoundFrame(mesh.vertices[i]);
    }
}

TEST(coreImport, MD3ReadsOnlyTheFirstSurface)
{
    // A second surface, a copy of the first with one vertex fewer, is appended.
    const std::vector<std::uint8_t> good = Fixture("box.md3");
    const MD3Layout layout = LayoutOf(good);
    std::vector<std::uint8_t> bytes = Patched(good, MD3_SURFACE_COUNT, std::int32_t{2});
    bytes.insert(bytes.end(), good.begin() + static_cast<std::ptrdiff_t>(layout.surface), good.end());
    // The copy starts at the old end of the file, so its vertex count lies at good.size() + 80.
    // With 23 in place of 24, a reader that took the second surface would give a different number
    // of vertices.
    bytes = Patched(bytes, good.size() + MD3_VERTEX_COUNT, std::int32_t{23});

    coreImportMesh expected, mesh;
    ASSERT_EQ(Import(ImportMD3, good, &expected), CORE_OK);
    ASSERT_EQ(Import(ImportMD3, bytes, &mesh), CORE_OK);
    ASSERT_EQ(mesh.vertices.size(), 24u);
    EXPECT_EQ(std::memcmp(mesh.vertices.data(), expected.vertices.data(), mesh.vertices.size() * sizeof(coreImportVertex)), 0);
    EXPECT_EQ(mesh.indices, expected.indices);
}

TEST(coreImport, MD3MalformedFilesAreRejected)
{
    const std::vector<std::uint8_t> good = Fixture("box.md3");
    const MD3Layout layout = LayoutOf(good);
    const std::size_t surface = layout.surface;
    const auto patched = [&](std::size_t offset, std::int32_t value)
    { return Patched(good, offset, value); };
    // Announces two surfaces and sets where the first one ends, which is where the second has to
    // begin.
    const auto twoSurfaces = [&](std::int32_t endOffset)
    { return Patched(patched(MD3_SURFACE_COUNT, 2), surface + MD3_END_OFFSET, endOffset); };

    // A surface of 65537 vertices, whose triangle names the one the 16-bit list cannot hold.
    const std::vector<std::uint8_t> wide = [&]
    {
        // With 65537 vertices the valid indices run to 65536, so a check against the vertex count
        // passes and only the 16-bit limit can reject this index.
        std::vector<std::uint8_t> bytes = patched(surface + MD3_VERTEX_COUNT, 65537);
        // The old tables are too short, so the texture coordinates move to the present end of the
        // file and the vertices behind them, 65537 * 8 bytes further on. Both offsets count from
        // the surface.
        bytes = Patched(bytes, surface + MD3_TEXCOORD_OFFSET, static_cast<std::int32_t>(bytes.size() - surface));
        bytes = Patched(bytes, surface + MD3_VERTEX_OFFSET, static_cast<std::int32_t>(bytes.size() - surface + 65537u * 8u));
        bytes = Patched(bytes, layout.triangles, std::int32_t{65536});
        // The file grows only now, as the two offsets above need the old size. The 1048592 new
        // bytes hold both tables and are zeros, which are valid coordinates, so the index remains
        // the reason for the rejection.
        bytes.resize(bytes.size() + 2u * 65537u * 8u);
        return bytes;
    }();

    // Some rows miss by the smallest step: 25 vertices where the table ends with the file after
    // 24, index 24 where 23 is the last valid one, 107 bytes for a header of 108. Offsets within
    // the surface are relative to it, so -surface - 4 leads to 4 bytes before the file and size -
    // surface exactly to its end. The vertex offset 8 bytes before the end leaves room for one
    // vertex out of 24.
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 107)},
        {"wrong magic", Patched(good, 0u, std::array<char, 4>{'I', 'D', 'P', '2'})},
        {"version 14", patched(4u, 14)},
        {"negative frame count", patched(76u, -1)},
        {"frames past the file", patched(76u, 100)},
        {"frame table past 32 bits", patched(76u, std::numeric_limits<std::int32_t>::max())},
        {"negative frame offset", patched(92u, -56)},
        {"negative surface count", patched(MD3_SURFACE_COUNT, -1)},
        {"surface past the file", patched(MD3_SURFACE_OFFSET, static_cast<std::int32_t>(good.size()))},
        {"surface header cut by the end", patched(MD3_SURFACE_OFFSET, static_cast<std::int32_t>(good.size()) - 50)},
        {"negative surface offset", patched(MD3_SURFACE_OFFSET, -4)},
        {"negative vertex count", patched(surface + MD3_VERTEX_COUNT, -1)},
        {"vertices past the file", patched(surface + MD3_VERTEX_COUNT, 25)},
        {"huge vertex count", patched(surface + MD3_VERTEX_COUNT, std::numeric_limits<std::int32_t>::max())},
        {"negative triangle count", patched(surface + MD3_TRIANGLE_COUNT, -1)},
        {"triangles past the file", patched(surface + MD3_TRIANGLE_COUNT, 100)},
        {"triangles before the file", patched(surface + MD3_TRIANGLE_OFFSET, -static_cast<std::int32_t>(surface) - 4)},
        {"texture coordinates past the file", patched(surface + MD3_TEXCOORD_OFFSET, static_cast<std::int32_t>(good.size() - surface))},
        {"vertex offset past the file", patched(surface + MD3_VERTEX_OFFSET, static_cast<std::int32_t>(good.size() - surface) - 8)},
        {"second surface past the file", twoSurfaces(Int32At(good, surface + MD3_END_OFFSET))},
        {"second surface inside the first one's header", twoSurfaces(100)},
        {"second surface before the first", twoSurfaces(-static_cast<std::int32_t>(surface))},
        {"triangle index equal to the vertex count", patched(layout.triangles, 24)},
        {"negative triangle index", patched(layout.triangles + 8u, -1)},
        {"triangle index past 16 bits", wide},
        {"NaN texture coordinate", Patched(good, layout.texCoords + 4u, std::numeric_limits<float>::quiet_NaN())},
        {"infinite texture coordinate", Patched(good, layout.texCoords, std::numeric_limits<float>::infinity())},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreImportMesh mesh;
        EXPECT_EQ(Import(ImportMD3, row.bytes, &mesh), CORE_BAD_DATA);
        ExpectRejected("data/models/bad.md3", row.bytes);
    }
}

TEST(coreImport, MD3EveryCutFileIsRejected)
{
    // The last vertex ends the file, so no byte of it can be missing.
    const std::vector<std::uint8_t> bytes = Fixture("box.md3");
    for (std::size_t size = 0u; size < bytes.size(); ++size)
    {
        SCOPED_TRACE(size);
        coreImportMesh mesh;
        EXPECT_EQ(Import(ImportMD3, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)), &mesh), CORE_BAD_DATA);
        EXPECT_TRUE(mesh.vertices.empty());
    }
}

// Both readers get the same md5mesh bytes. With no mesh to fill, the md3 reader too must report
// the argument and not the foreign contents, so arguments have to be checked first.
TEST(coreImport, MissingArgumentsAreRejected)
{
    const std::vector<std::uint8_t> bytes = Fixture("quad.md5mesh");
    for (const auto reader : {ImportMD5, ImportMD3})
    {
        coreImportMesh mesh;
        // A vertex from before must be gone even when the data pointer is null.
        mesh.vertices.resize(1u);
        EXPECT_EQ(reader(nullptr, bytes.size(), &mesh), CORE_BAD_ARGUMENT);
        EXPECT_TRUE(mesh.vertices.empty());
        EXPECT_EQ(reader(bytes.data(), bytes.size(), nullptr), CORE_BAD_ARGUMENT);
    }
}

// The contents do not choose the reader: md3 bytes under an md5mesh path fail to load instead of
// being recognised. Upper and lower case are equal in the extension, "md5" is taken like
// "md5mesh", and the dot in the folder name of "data/models.md5/cube" does not start an extension.
TEST(coreImport, TheExtensionChoosesTheReader)
{
    const std::vector<std::uint8_t> md5 = Fixture("quad.md5mesh");
    const std::vector<std::uint8_t> md3 = Fixture("quad.md3");
    // This file and the next hold no model, one with 0 surfaces and one with 0 vertices; through
    // ImportModel both count as not loaded.
    const std::vector<std::uint8_t> noSurface = Patched(md3, MD3_SURFACE_COUNT, std::int32_t{0});
    const std::vector<std::uint8_t> noVertex = Bytes(SingleJointText({}, {}));

    const struct
    {
        const char* path;
        // A reference, so the vectors above have to outlive the table and are not copied for each
        // row.
        const std::vector<std::uint8_t>& bytes;
        coreStatus status;
        const std::string* warning;
    } cases[] = {
        {"data/models/cube.MD5MESH", md5, CORE_OK, nullptr},
        {"data/models/cube.md5", md5, CORE_OK, nullptr},
        {"data/models/cube.Md3", md3, CORE_OK, nullptr},
        {"data/models/cube.obj", md5, CORE_BAD_DATA, &NOT_IDENTIFIED},
        {"data/models/cube", md5, CORE_BAD_DATA, &NOT_IDENTIFIED},
        {"data/models.md5/cube", md5, CORE_BAD_DATA, &NOT_IDENTIFIED},
        {"data/models/cube.md5mesh", md3, CORE_BAD_DATA, &NOT_LOADED},
        {"data/models/cube.md3", md5, CORE_BAD_DATA, &NOT_LOADED},
        {"data/models/cube.md3", noSurface, CORE_BAD_DATA, &NOT_LOADED},
        {"data/models/cube.md5mesh", noVertex, CORE_BAD_DATA, &NOT_LOADED},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.path << " " << (row.warning ? *row.warning : "loads"));
        coreTestLog log;
        coreImportMesh mesh;
        EXPECT_EQ(ImportModel(row.path, row.bytes.data(), row.bytes.size(), &mesh), row.status);
        EXPECT_EQ(mesh.vertices.size(), row.status == CORE_OK ? 4u : 0u);

        const std::string lines = log.Lines();
        EXPECT_EQ(CountOf(lines, "class=\"warning\""), row.warning ? 1u : 0u) << lines;
        if (row.warning)
        {
            EXPECT_EQ(CountOf(lines, ModelWarning(row.path, *row.warning)), 1u) << lines;
        }
    }
}
