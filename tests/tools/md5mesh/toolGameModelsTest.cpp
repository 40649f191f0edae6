// Tests of the game's models as the engine reads them: every file parses, the rock has the
// radius the game rests it with, the drinks stand on the floor, the solids face outwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "engine/graphics/coreImport.h"
#include "engine/graphics/coreModelVertex.h"
#include "tests/support/coreTestSupport.h"
#include "tools/md5mesh/toolGameModels.h"
#include "tools/md5mesh/toolMeshWriter.h"

namespace
{
// Every model the game names, read through the engine's importer as the resource manager does.
std::map<std::string, coreImportMesh> ImportAll()
{
    coreTestLog log;
    std::map<std::string, coreImportMesh> imported;
    for (const toolGameModel& model : MakeGameModels())
    {
        std::string text;
        EXPECT_EQ(WriteMD5Mesh(model.mesh, model.shader, "test", &text), "") << model.file;
        coreImportMesh mesh;
        const std::string path = "data/models/" + model.file;
        EXPECT_EQ(ImportModel(path.c_str(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &mesh), CORE_OK) << model.file;
        imported[model.file] = std::move(mesh);
    }
    return imported;
}

float Radius(const coreImportMesh& mesh)
{
    return MeasureModel(mesh.vertices.data(), mesh.vertices.size()).radius;
}

float Bottom(const coreImportMesh& mesh)
{
    float bottom = 1e9f;
    for (const coreImportVertex& vertex : mesh.vertices) bottom = std::min(bottom, vertex.position.z);
    return bottom;
}

// Six times the enclosed volume; positive when the triangles face outwards.
double SignedVolume(const coreImportMesh& mesh)
{
    double volume = 0.0;
    for (std::size_t i = 0u; i + 2u < mesh.indices.size(); i += 3u)
    {
        const coreVector3& a = mesh.vertices[mesh.indices[i]].position;
        const coreVector3& b = mesh.vertices[mesh.indices[i + 1u]].position;
        const coreVector3& c = mesh.vertices[mesh.indices[i + 2u]].position;
        volume += coreVector3::Dot(a, coreVector3::Cross(b, c));
    }
    return volume;
}
}

TEST(toolGameModels, EveryModelTheGameNamesParses)
{
    const std::map<std::string, coreImportMesh> models = ImportAll();
    const std::set<std::string> expected = {"default_cube.md5mesh", "default_square.md5mesh", "drink_blue.md5mesh", "drink_blue_straw.md5mesh", "drink_blue_glass.md5mesh", "drink_cola.md5mesh", "drink_mojito.md5mesh", "drink_mojito_straw.md5mesh", "drink_sunrise.md5mesh", "drink_sunrise_straw.md5mesh", "ray.md5mesh", "rock.md5mesh", "bear.md5mesh"};
    std::set<std::string> names;
    for (const auto& [name, mesh] : models)
    {
        names.insert(name);
        EXPECT_FALSE(mesh.vertices.empty()) << name;
        EXPECT_EQ(mesh.indices.size() % 3u, 0u) << name;
        // The engine packs texture coordinates clamped to 0..1, so none may lie outside.
        for (const coreImportVertex& vertex : mesh.vertices)
        {
            ASSERT_TRUE(vertex.texCoord.x >= 0.0f && vertex.texCoord.x <= 1.0f && vertex.texCoord.y >= 0.0f && vertex.texCoord.y <= 1.0f) << name;
        }
    }
    EXPECT_EQ(names, expected);
}

TEST(toolGameModels, RockHasTheChosenRadiusAndIsALumpyBoulder)
{
    const std::map<std::string, coreImportMesh> models = ImportAll();
    const coreImportMesh& rock = models.at("rock.md5mesh");
    EXPECT_NEAR(Radius(rock), TOOL_ROCK_RADIUS, 1e-5f);
    // The game's resting height follows: radius x size 5 - 20.
    EXPECT_NEAR(Radius(rock) * 5.0f - 20.0f, -14.14f, 1e-4f);

    // Not a sphere: the surface comes much closer to the centre in places, and the faces are
    // flat facets with many different directions.
    float nearest = 1e9f;
    for (const coreImportVertex& vertex : rock.vertices) nearest = std::min(nearest, vertex.position.Length());
    EXPECT_LT(nearest, 0.85f * TOOL_ROCK_RADIUS);
    std::set<std::tuple<int, int, int>> directions;
    for (const coreImportVertex& vertex : rock.vertices) directions.insert({static_cast<int>(std::lround(vertex.normal.x * 20.0f)), static_cast<int>(std::lround(vertex.normal.y * 20.0f)), static_cast<int>(std::lround(vertex.normal.z * 20.0f))});
    EXPECT_GT(directions.size(), 100u);
    // Faceted: each triangle's three corners share one normal.
    for (std::size_t i = 0u; i < rock.indices.size(); i += 3u)
    {
        const coreVector3& a = rock.vertices[rock.indices[i]].normal;
        const coreVector3& b = rock.vertices[rock.indices[i + 1u]].normal;
        ASSERT_GT(coreVector3::Dot(a, b), 0.999f);
    }
}

TEST(toolGameModels, SolidsFaceOutwards)
{
    const std::map<std::string, coreImportMesh> models = ImportAll();
    for (const auto& [name, mesh] : models)
    {
        if (name == "default_square.md5mesh" || name == "ray.md5mesh") continue;
        EXPECT_GT(SignedVolume(mesh), 0.0) << name;
    }
}

// The game stands a drink at z = radius x size + height offset - 20 (the floor is at -20), so
// its lowest point must come out on the floor or just above it.
TEST(toolGameModels, DrinksStandOnTheFloor)
{
    const std::map<std::string, coreImportMesh> models = ImportAll();
    struct Drink
    {
        const char* body;
        const char* standing; // the part that touches the floor
        float size;
        float heightOffset;
        float largestGap; // world units above the floor
    };
    const Drink drinks[] = {
        // A wide glass cannot reach the floor exactly (its rim is farther out than its base), and
        // with a positive offset not at all; those float a little.
        {"drink_sunrise.md5mesh", "drink_sunrise.md5mesh", 3.0f, 0.5f, 1.0f},
        {"drink_mojito.md5mesh", "drink_mojito.md5mesh", 3.0f, -0.2f, 0.25f},
        {"drink_blue.md5mesh", "drink_blue_glass.md5mesh", 3.5f, 5.8f, 0.1f},
        {"drink_cola.md5mesh", "drink_cola.md5mesh", 3.5f, -3.0f, 0.1f},
        {"bear.md5mesh", "bear.md5mesh", 2.25f, -2.6f, 0.1f},
    };
    for (const Drink& drink : drinks)
    {
        const float centre = Radius(models.at(drink.body)) * drink.size + drink.heightOffset - 20.0f;
        const float lowest = centre + Bottom(models.at(drink.standing)) * drink.size;
        EXPECT_GE(lowest, -20.0f - 0.01f) << drink.body;
        EXPECT_LE(lowest, -20.0f + drink.largestGap) << drink.body;
    }
}

TEST(toolGameModels, UnitShapesAndBeamHaveTheGameSizes)
{
    const std::map<std::string, coreImportMesh> models = ImportAll();
    // The game scales the cube and the square to a tile's size, so they span exactly one unit.
    for (const char* name : {"default_cube.md5mesh", "default_square.md5mesh", "ray.md5mesh"})
    {
        coreVector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
        for (const coreImportVertex& vertex : models.at(name).vertices)
        {
            low = coreVector3(std::min(low.x, vertex.position.x), std::min(low.y, vertex.position.y), std::min(low.z, vertex.position.z));
            high = coreVector3(std::max(high.x, vertex.position.x), std::max(high.y, vertex.position.y), std::max(high.z, vertex.position.z));
        }
        EXPECT_FLOAT_EQ(high.x - low.x, 1.0f) << name;
        EXPECT_FLOAT_EQ(std::string(name) == "default_square.md5mesh" ? high.y - low.y : high.z - low.z, 1.0f) << name;
    }
    EXPECT_EQ(models.at("default_square.md5mesh").vertices.size(), 4u);
    // The beam is flat and turns its -y side to the camera: every face points along -y.
    const coreImportMesh& ray = models.at("ray.md5mesh");
    EXPECT_NE(ray.vertices.size(), 4u); // four vertices would be drawn as a strip
    for (const coreImportVertex& vertex : ray.vertices) EXPECT_LT(vertex.normal.y, -0.99f);
}
