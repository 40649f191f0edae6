// GL tests of models: loading from files, the packed buffer, drawing, fences and the model bind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreImport.h"
#include "engine/graphics/coreModel.h"
#include "engine/graphics/coreModelVertex.h"
#include "engine/graphics/coreProgram.h"
#include "tests/engine/graphics/coreGLTestSupport.h"

namespace
{
// Copies a model fixture below "data/models/" of the working folder under the given name.
std::string CopyModel(const char* fixture, const std::string& name)
{
    std::filesystem::create_directories("data/models");
    const std::string path = "data/models/" + name;
    std::filesystem::copy_file(std::string(VELLUNOR_TEST_DATA) + "/models/" + fixture, path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

coreResourcePtr<coreModel> LoadModel(coreGLTestEngine& engine, const char* fixture, const std::string& name)
{
    const std::string path = CopyModel(fixture, name);
    coreResourcePtr<coreModel> model(Core::ResourceManager->Load<coreModel>(name.c_str(), true, path.c_str()));
    engine.FramesUntil([&] { return model.IsUsable(); });
    return model;
}

// Model vertices scaled into pixels from the window centre; depth kept small.
void WriteModelShader()
{
    coreWriteText("data/shaders/model.vert", R"(
VS_INPUT vec3 a_v3RawPosition;
uniform vec3 u_v3Size;
void main()
{
    gl_Position = u_m4Ortho * vec4(a_v3RawPosition * u_v3Size, 1.0);
}
)");
}

int CentreX() { return static_cast<int>(Core::Graphics->GetResolution().x) / 2; }
int CentreY() { return static_cast<int>(Core::Graphics->GetResolution().y) / 2; }

// Draws the model as objects do: by its indices when it has them, else its vertices in order.
void DrawModel(coreModel* model)
{
    coreModel::Enable(model);
    if (model->GetIndexBuffer().IsValid())
        model->DrawElements();
    else
        model->DrawArrays();
}

std::int32_t Int32At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// The quad fixture (corners bottom-left, bottom-right, top-left, top-right; the triangles
// of the strip over them) with its last two vertices swapped, so the corners run round the
// quad, and the second triangle made (0, 2, 3) to match: the strip in vertex order would
// turn its second triangle away and leave the top-left corner out.
std::vector<std::uint8_t> RoundQuadMD3()
{
    std::vector<std::uint8_t> bytes = coreReadBytes(std::string(VELLUNOR_TEST_DATA) + "/models/quad.md3");
    const std::size_t surface = static_cast<std::size_t>(Int32At(bytes, 100u));
    const std::size_t triangles = surface + static_cast<std::size_t>(Int32At(bytes, surface + 88u));
    const std::size_t texCoords = surface + static_cast<std::size_t>(Int32At(bytes, surface + 96u));
    const std::size_t vertices = surface + static_cast<std::size_t>(Int32At(bytes, surface + 100u));
    for (const auto& [start, size] : {std::pair<std::size_t, std::size_t>{vertices, 8u}, {texCoords, 8u}})
    {
        std::swap_ranges(bytes.begin() + static_cast<std::ptrdiff_t>(start + 2u * size), bytes.begin() + static_cast<std::ptrdiff_t>(start + 3u * size), bytes.begin() + static_cast<std::ptrdiff_t>(start + 3u * size));
    }
    // The file lists each triangle's corners in the other winding.
    const std::int32_t second[3] = {3, 2, 0};
    std::memcpy(bytes.data() + triangles + 12u, second, sizeof(second));
    return bytes;
}
}

TEST(coreModel, LoadsPacksAndDrawsTheFileItNames)
{
    coreGLTestEngine engine;
    WriteModelShader();
    auto program = coreLoadTestProgram(engine, "model", {"model.vert", "plain.frag"});
    auto box = LoadModel(engine, "box.md5mesh", "box.md5mesh");
    ASSERT_EQ(program.GetStatus(), CORE_OK);
    ASSERT_EQ(box.GetStatus(), CORE_OK);

    // More than four vertices: 16-bit indices and triangles.
    EXPECT_EQ(box->GetPrimitiveType(), static_cast<std::uint32_t>(GL_TRIANGLES));
    EXPECT_EQ(box->GetIndexType(), static_cast<std::uint32_t>(GL_UNSIGNED_SHORT));
    EXPECT_TRUE(box->GetIndexBuffer().IsValid());
    EXPECT_GT(box->GetNumIndices(), 0u);
    // The fixture is a box of 2 x 1 x 0.5 around the origin.
    EXPECT_NEAR(box->GetRadius(), std::sqrt(1.0f + 0.25f + 0.0625f), 1e-5f);
    EXPECT_NEAR(box->GetMaximum().x, 1.0f, 1e-6f);
    EXPECT_NEAR(box->GetMaximum().y, 0.5f, 1e-6f);
    EXPECT_NEAR(box->GetMaximum().z, 0.25f, 1e-6f);
    EXPECT_EQ(box->GetSize(), box->GetNumVertices() * 48u + box->GetNumIndices() * 2u);

    // The buffer holds exactly the packed vertices of the import.
    const std::vector<std::uint8_t> file = coreReadBytes(std::string(VELLUNOR_TEST_DATA) + "/models/box.md5mesh");
    coreImportMesh mesh;
    ASSERT_EQ(ImportMD5(file.data(), file.size(), &mesh), CORE_OK);
    std::vector<coreModelVertex> packed(mesh.vertices.size());
    PackModelVertices(mesh.vertices.data(), mesh.vertices.size(), GLEW_ARB_vertex_type_2_10_10_10_rev ? CORE_PACKING_INT_2_10_10_10_REV : CORE_PACKING_BYTE, packed.data());
    const coreVertexBuffer* buffer = box->GetVertexBuffer(0u);
    ASSERT_NE(buffer, nullptr);
    const std::vector<std::uint8_t> gpu = coreReadBuffer(buffer->GetBuffer(), GL_ARRAY_BUFFER, buffer->GetSize());
    ASSERT_EQ(gpu.size(), packed.size() * sizeof(coreModelVertex));
    EXPECT_EQ(std::memcmp(gpu.data(), packed.data(), gpu.size()), 0);

    // Drawn 200 x 100 pixels, the front face covers that rectangle and nothing beyond it.
    ASSERT_TRUE(program->Enable());
    program->SendUniform("u_v3Size", coreVector3(100.0f, 100.0f, 1.0f));
    program->SendUniform("u_v4Color", coreVector4(0.0f, 1.0f, 0.0f, 1.0f));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    coreModel::Enable(box.Get());
    box->DrawElements();
    for (const int offset : {-90, 0, 90})
    {
        EXPECT_EQ(coreReadPixel(CentreX() + offset, CentreY() + 40)[1], 255) << offset;
        EXPECT_EQ(coreReadPixel(CentreX() + offset, CentreY() - 40)[1], 255) << offset;
    }
    EXPECT_EQ(coreReadPixel(CentreX() + 110, CentreY())[1], 0);
    EXPECT_EQ(coreReadPixel(CentreX(), CentreY() - 60)[1], 0);
    engine.Frame();
}

TEST(coreModel, FourVerticesDrawAsAStripWithoutIndices)
{
    coreGLTestEngine engine;
    WriteModelShader();
    auto program = coreLoadTestProgram(engine, "model", {"model.vert", "plain.frag"});
    auto quad = LoadModel(engine, "quad.md5mesh", "quad.md5mesh");
    ASSERT_EQ(quad.GetStatus(), CORE_OK);
    EXPECT_EQ(quad->GetNumVertices(), 4u);
    EXPECT_EQ(quad->GetPrimitiveType(), static_cast<std::uint32_t>(GL_TRIANGLE_STRIP));
    EXPECT_FALSE(quad->GetIndexBuffer().IsValid());
    EXPECT_EQ(quad->GetIndexType(), 0u);

    ASSERT_TRUE(program->Enable());
    // The fixture is a quad of 2 x 2: drawn 100 x 100 pixels.
    program->SendUniform("u_v3Size", coreVector3(50.0f, 50.0f, 1.0f));
    program->SendUniform("u_v4Color", coreVector4(1.0f, 0.0f, 0.0f, 1.0f));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    coreModel::Enable(quad.Get());
    quad->DrawArrays();
    EXPECT_EQ(coreReadPixel(CentreX() + 40, CentreY() + 40)[0], 255);
    EXPECT_EQ(coreReadPixel(CentreX() - 40, CentreY() - 40)[0], 255);
    EXPECT_EQ(coreReadPixel(CentreX() + 60, CentreY())[0], 0);
    engine.Frame();
}

// Four vertices whose triangles are not the strip over them keep their indices, else faces
// turn away from their normals and culling hides them; those of the strip still draw as it.
TEST(coreModel, FourVerticesDrawAsAStripOnlyWhenTheirTrianglesAreIt)
{
    coreGLTestEngine engine;
    WriteModelShader();
    auto program = coreLoadTestProgram(engine, "model", {"model.vert", "plain.frag"});
    std::filesystem::create_directories("data/models");
    coreWriteBytes("data/models/round_quad.md3", RoundQuadMD3());
    const struct
    {
        const char* fixture; // copied from the fixtures, or written above
        const char* name;
        bool strip;
    } cases[] = {
        {"quad.md3", "quad.md3", true},
        {nullptr, "round_quad.md3", false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string path = row.fixture ? CopyModel(row.fixture, row.name) : std::string("data/models/") + row.name;
        coreResourcePtr<coreModel> model(Core::ResourceManager->Load<coreModel>(row.name, true, path.c_str()));
        ASSERT_TRUE(engine.FramesUntil([&] { return model.IsUsable(); }));
        ASSERT_EQ(model.GetStatus(), CORE_OK);
        EXPECT_EQ(model->GetNumVertices(), 4u);
        EXPECT_EQ(model->GetPrimitiveType(), static_cast<std::uint32_t>(row.strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES));
        EXPECT_EQ(model->GetIndexBuffer().IsValid(), !row.strip);
        EXPECT_EQ(model->GetNumIndices(), row.strip ? 0u : 6u);

        // The quad of 2 x 2 drawn 100 x 100 pixels: every corner of it, with culling on.
        ASSERT_TRUE(program->Enable());
        program->SendUniform("u_v3Size", coreVector3(50.0f, 50.0f, 1.0f));
        program->SendUniform("u_v4Color", coreVector4(1.0f, 0.0f, 0.0f, 1.0f));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ASSERT_TRUE(glIsEnabled(GL_CULL_FACE));
        DrawModel(model.Get());
        for (const auto& [x, y] : {std::pair<int, int>{-40, -40}, {40, -40}, {-40, 40}, {40, 40}})
        {
            EXPECT_EQ(coreReadPixel(CentreX() + x, CentreY() + y)[0], 255) << x << ", " << y;
        }
        EXPECT_EQ(coreReadPixel(CentreX() + 60, CentreY())[0], 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        engine.Frame();
    }
}

// A file that is there but empty warns like any other file that gives no model; a missing one
// was reported by the file.
TEST(coreModel, AnEmptyFileWarnsLikeAnyUnreadableOne)
{
    coreGLTestEngine engine;
    std::filesystem::create_directories("data/models");
    coreWriteText("data/models/zero.md5mesh", "");
    coreResourcePtr<coreModel> empty(Core::ResourceManager->Load<coreModel>("zero", true, "data/models/zero.md5mesh"));
    ASSERT_TRUE(engine.FramesUntil([&] { return empty.GetStatus() != CORE_PENDING; }));
    EXPECT_EQ(empty.GetStatus(), CORE_FAILED_FILE);
    const std::string warning = "Model <span class=\"data\">&#40;data/models/zero.md5mesh&#41;</span> could not be loaded";
    const std::string log = engine.Log();
    const std::size_t first = log.find(warning);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(warning, first + 1u), std::string::npos) << log;

    coreResourcePtr<coreModel> missing(Core::ResourceManager->Load<coreModel>("absent", true, "data/models/absent.md5mesh"));
    ASSERT_TRUE(engine.FramesUntil([&] { return missing.GetStatus() != CORE_PENDING; }));
    EXPECT_EQ(missing.GetStatus(), CORE_FAILED_FILE);
    EXPECT_EQ(engine.Log().find("Model <span class=\"data\">&#40;data/models/absent.md5mesh"), std::string::npos);
}

TEST(coreModel, ExtensionChoosesTheReaderWhateverItsCase)
{
    coreGLTestEngine engine;
    auto upper = LoadModel(engine, "box.md5mesh", "cube.MD5MESH");
    EXPECT_EQ(upper.GetStatus(), CORE_OK);
    auto md3 = LoadModel(engine, "box.md3", "cube.md3");
    EXPECT_EQ(md3.GetStatus(), CORE_OK);
    EXPECT_EQ(md3->GetNumVertices(), upper->GetNumVertices());

    auto unknown = LoadModel(engine, "box.md5mesh", "cube.obj");
    EXPECT_EQ(unknown.GetStatus(), CORE_BAD_DATA);
    EXPECT_NE(engine.Log().find("could not be identified <span class=\"data\">&#40;valid extensions: md5[mesh], md3&#41;</span>"), std::string::npos);

    coreWriteText("data/models/empty.md5mesh", "MD5Version 11\n");
    coreResourcePtr<coreModel> empty(Core::ResourceManager->Load<coreModel>("empty", true, "data/models/empty.md5mesh"));
    ASSERT_TRUE(engine.FramesUntil([&] { return empty.GetStatus() != CORE_PENDING; }));
    EXPECT_EQ(empty.GetStatus(), CORE_BAD_DATA);
    EXPECT_NE(engine.Log().find("Model <span class=\"data\">&#40;data/models/empty.md5mesh&#41;</span> could not be loaded"), std::string::npos);

    coreResourcePtr<coreModel> missing(Core::ResourceManager->Load<coreModel>("missing", true, "data/models/missing.md5mesh"));
    ASSERT_TRUE(engine.FramesUntil([&] { return missing.GetStatus() != CORE_PENDING; }));
    EXPECT_EQ(missing.GetStatus(), CORE_FAILED_FILE);
}

TEST(coreModel, UsableOnlyAfterItsFence)
{
    coreGLTestEngine engine;
    const std::string path = CopyModel("box.md5mesh", "box.md5mesh");
    coreResourcePtr<coreModel> model(Core::ResourceManager->Load<coreModel>("box", true, path.c_str()));

    // The driver signals at once; a double keeps the fence pending for three checks.
    coreGLSpy<&__glewClientWaitSync> wait;
    int pending = 3;
    wait.SetHook([&](GLsync sync, GLbitfield flags, GLuint64 timeout) -> GLenum { return pending-- > 0 ? GL_TIMEOUT_EXPIRED : wait.CallOriginal(sync, flags, timeout); });

    for (int pass = 0; pass < 4; ++pass)
    {
        Core::ResourceManager->UpdateResources();
        EXPECT_FALSE(model.IsUsable()) << pass;
    }
    // Once the double lets the driver answer, a later pass finds the fence signalled.
    EXPECT_TRUE(engine.FramesUntil([&] { return model.IsUsable(); }));
    EXPECT_GT(wait.GetCount(), 3);
    EXPECT_EQ(model.GetStatus(), CORE_OK);
    EXPECT_EQ(model->Load(nullptr), CORE_BAD_STATE);
}

TEST(coreModel, EnablingTheCurrentModelBindsNothingAndUnloadingItUnbinds)
{
    coreGLTestEngine engine;
    auto box = LoadModel(engine, "box.md5mesh", "box.md5mesh");
    auto quad = LoadModel(engine, "quad.md5mesh", "quad.md5mesh");
    ASSERT_EQ(box.GetStatus(), CORE_OK);
    if (!GLEW_ARB_vertex_array_object) GTEST_SKIP() << "no vertex array objects";

    coreModel::Disable(true);
    coreGLSpy<&__glewBindVertexArray> bind;
    coreModel::Enable(box.Get());
    coreModel::Enable(box.Get());
    EXPECT_EQ(bind.GetCount(), 1);
    coreModel::Enable(quad.Get());
    coreModel::Enable(box.Get());
    EXPECT_EQ(bind.GetCount(), 3);

    EXPECT_EQ(coreModel::GetCurrent(), box.Get());
    EXPECT_EQ(box->Unload(), CORE_OK);
    EXPECT_EQ(coreModel::GetCurrent(), nullptr);
    GLint bound = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(box->Unload(), CORE_BAD_STATE);
}
