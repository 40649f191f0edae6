// Writers of md5mesh text and md3 binary models from a tool mesh.
#include "tools/md5mesh/toolMeshWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include "tools/md5mesh/toolMesh.h"

namespace
{
// At this limit the highest vertex index is 65535, the largest value an unsigned 16-bit index can
// hold. A mesh with exactly 65536 vertices still passes.
constexpr std::size_t MAXIMUM_VERTICES = 65536u;

// Returns an empty string when the mesh can be written. Both writers call this before they append
// anything, so a mesh refused here leaves the output untouched. A mesh without triangles passes
// and is written with a triangle count of zero. Texture coordinates and normals are looked up by
// vertex number, so the caller must supply one of each per position.
std::string CheckMesh(const toolMesh& mesh, const std::string& shader)
{
    // The md5mesh text puts the name between quotes, where a quote inside it would end the token
    // early.
    if (shader.empty() || shader.find_first_of(" \t\r\n\v\f\"") != std::string::npos) return "the shader name must be one token without quotes";
    if (mesh.positions.empty()) return "the mesh has no vertex";
    if (mesh.positions.size() > MAXIMUM_VERTICES) return "the mesh has more than 65536 vertices";
    if (mesh.triangles.size() % 3u) return "the triangle list is not a multiple of three";
    for (const std::uint32_t index : mesh.triangles)
    {
        if (index >= mesh.positions.size()) return "a triangle names a missing vertex";
    }
    return std::string();
}

// Each number as the shortest text that reads back as the same float, after a blank.
void AppendNumbers(std::string* output, const char* before, std::initializer_list<float> values, const char* after)
{
    output->append(before);
    for (const float value : values)
    {
        // The shortest form of a float takes far fewer than 32 characters, so the conversion
        // cannot run out of room. It also ignores the locale, so the decimal sign is a point
        // everywhere.
        char buffer[32];
        const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
        output->push_back(' ');
        output->append(buffer, result.ptr);
    }
    output->append(after);
}

// Unlike AppendNumbers this adds no blank of its own; the text before the number has to bring it.
// Sixteen characters are enough for the ten digits of the largest 32-bit value.
void AppendCount(std::string* output, const char* before, std::uint32_t value, bool endsLine = true)
{
    char buffer[16];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    output->append(before);
    output->append(buffer, result.ptr);
    if (endsLine) output->push_back('\n');
}

void AppendLine(std::string* output, std::initializer_list<const char*> words)
{
    for (const char* word : words) output->append(word);
    output->push_back('\n');
}

// The width of the field in the file is the size of T, so callers must pass exactly the type the
// format wants. The bytes are copied as they lie in memory, which gives md3's little-endian order
// on a little-endian machine.
template <typename T>
void PutValue(std::vector<std::uint8_t>* output, const T& value)
{
    const std::size_t offset = output->size();
    output->resize(offset + sizeof(T));
    std::memcpy(output->data() + offset, &value, sizeof(T));
}

void PutInts(std::vector<std::uint8_t>* output, std::initializer_list<std::int32_t> values)
{
    for (const std::int32_t value : values) PutValue(output, value);
}

// A zero-padded name field; longer names are cut and always keep a terminating zero.
void PutName(std::vector<std::uint8_t>* output, const std::string& name, std::size_t length)
{
    const std::size_t offset = output->size();
    output->resize(offset + length, 0u);
    // The resize has already zeroed the field, so copying at most length - 1 bytes leaves the
    // terminator in place: a 64-byte field holds up to 63 characters.
    std::memcpy(output->data() + offset, name.data(), std::min(name.size(), length - 1u));
}

// The normal as two angles in units of 2 pi / 256: from +z, and around z from +x.
void PutNormal(std::vector<std::uint8_t>* output, const coreVector3& normal)
{
    const double step = 2.0 * std::numbers::pi / 256.0;
    // Rounding can leave z slightly beyond 1, where acos would give NaN; hence the clamp.
    const double polar = std::acos(std::clamp(static_cast<double>(normal.z), -1.0, 1.0));
    const double azimuth = std::atan2(static_cast<double>(normal.y), static_cast<double>(normal.x));
    const long a = std::lround(polar / step);
    const long b = std::lround(azimuth / step);
    output->push_back(static_cast<std::uint8_t>(a));
    // atan2 gives -pi to pi, so b runs from -128 to 128, and % keeps the sign in C++. Adding 256
    // before the second % makes it positive: a normal along -y has b = -64 and is stored as 192,
    // with a polar byte of 64.
    output->push_back(static_cast<std::uint8_t>(((b % 256) + 256) % 256));
}
}

// Appends to the output rather than replacing it. The comment goes into a single // line, so it
// must not contain a line break.
std::string WriteMD5Mesh(const toolMesh& mesh, const std::string& shader, const std::string& comment, std::string* output)
{
    std::string error = CheckMesh(mesh, shader);
    if (!error.empty()) return error;

    const std::uint32_t vertexCount = static_cast<std::uint32_t>(mesh.positions.size());
    const std::uint32_t triangleCount = static_cast<std::uint32_t>(mesh.triangles.size() / 3u);

    AppendLine(output, {"MD5Version 10"});
    AppendLine(output, {"commandline \"\""});
    AppendLine(output, {"// ", comment.c_str()});
    AppendLine(output, {});
    AppendLine(output, {"numJoints 1"});
    AppendLine(output, {"numMeshes 1"});
    AppendLine(output, {});
    AppendLine(output, {"joints {"});
    // Parent -1 marks a root joint. The second triple is the x, y and z of a unit quaternion, and
    // all zeros mean no rotation.
    AppendLine(output, {"\t\"origin\" -1 ( 0 0 0 ) ( 0 0 0 )"});
    AppendLine(output, {"}"});
    AppendLine(output, {});
    AppendLine(output, {"mesh {"});
    AppendLine(output, {"\tshader \"", shader.c_str(), "\""});
    AppendLine(output, {});

    AppendCount(output, "\tnumverts ", vertexCount);
    // The last two numbers are the first weight and the weight count. Vertex 5 at (0.5, 1) becomes
    // "vert 5 ( 0.5 1 ) 5 1", so weight i must belong to vertex i, as the weight loop below
    // ensures.
    for (std::uint32_t i = 0u; i < vertexCount; ++i)
    {
        AppendCount(output, "\tvert ", i, false);
        AppendNumbers(output, " (", {mesh.texCoords[i].x, mesh.texCoords[i].y}, " ) ");
        AppendCount(output, "", i, false);
        output->append(" 1\n");
    }

    // The reader keeps each triangle as first, third, second: the file holds the other winding.
    AppendCount(output, "\n\tnumtris ", triangleCount);
    for (std::uint32_t i = 0u; i < triangleCount; ++i)
    {
        AppendCount(output, "\ttri ", i, false);
        // A triangle 2, 1, 3 is written as 2 3 1, which the reader's swap turns back into 2, 1, 3.
        for (const std::uint32_t corner : {0u, 2u, 1u}) AppendCount(output, " ", mesh.triangles[3u * i + corner], false);
        output->push_back('\n');
    }

    // Each vertex hangs with its full weight on the one joint, which sits at the origin without
    // rotation, so the weight's position is the vertex's.
    AppendCount(output, "\n\tnumweights ", vertexCount);
    for (std::uint32_t i = 0u; i < vertexCount; ++i)
    {
        AppendCount(output, "\tweight ", i, false);
        AppendNumbers(output, " 0 1 (", {mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z}, " )\n");
    }
    AppendLine(output, {"}"});
    return std::string();
}

std::string WriteMD3(const toolMesh& mesh, const std::string& shader, std::vector<std::uint8_t>* output)
{
    std::string error = CheckMesh(mesh, shader);
    if (!error.empty()) return error;

    // The bounds start from the first vertex and not from zero, otherwise the box of a mesh lying
    // away from the origin would wrongly include the origin.
    coreVector3 minimum = mesh.positions[0], maximum = mesh.positions[0];
    float radius = 0.0f;
    for (const coreVector3& position : mesh.positions)
    {
        // Positions are stored as signed 16-bit counts of 1/64 unit, so a coordinate may reach
        // 511.984375 either way. Testing this before the first byte is written keeps the output
        // unchanged on failure.
        if (std::fabs(position.x) * 64.0f > 32767.0f || std::fabs(position.y) * 64.0f > 32767.0f || std::fabs(position.z) * 64.0f > 32767.0f) return "a position lies outside the md3 range";
        minimum = coreVector3(std::min(minimum.x, position.x), std::min(minimum.y, position.y), std::min(minimum.z, position.z));
        maximum = coreVector3(std::max(maximum.x, position.x), std::max(maximum.y, position.y), std::max(maximum.z, position.z));
        radius = std::max(radius, position.Length());
    }

    const std::int32_t vertexCount = static_cast<std::int32_t>(mesh.positions.size());
    const std::int32_t triangleCount = static_cast<std::int32_t>(mesh.triangles.size() / 3u);
    // These sizes must equal the bytes put out below: the frame, for example, is ten floats and a
    // 16-byte name, 56 in all. A box with 24 vertices and 12 triangles gets its triangles at 176,
    // texture coordinates at 320, vertices at 512 and a surface size of 704, so the whole model
    // takes 868 bytes.
    constexpr std::int32_t headerSize = 108, frameSize = 56, surfaceHeaderSize = 108, shaderSize = 68;
    const std::int32_t triangleOffset = surfaceHeaderSize + shaderSize;
    const std::int32_t texCoordOffset = triangleOffset + 12 * triangleCount;
    const std::int32_t vertexOffset = texCoordOffset + 8 * vertexCount;
    const std::int32_t surfaceSize = vertexOffset + 8 * vertexCount;
    const std::int32_t surfaceOffset = headerSize + frameSize;

    // The output may already hold data. Offsets in the model count from its own first byte, so the
    // final size check has to subtract this start.
    const std::size_t start = output->size();
    output->insert(output->end(), {'I', 'D', 'P', '3'});
    PutInts(output, {15});
    PutName(output, shader, 64u);
    // There are no tags, so their block is empty and its offset is simply that of the surface.
    PutInts(output, {0, 1, 0, 1, 0, headerSize, surfaceOffset, surfaceOffset, surfaceOffset + surfaceSize});

    // Box minimum, box maximum, local origin and radius. The radius was measured from (0, 0, 0),
    // so the origin written here has to stay zero.
    for (const float value : {minimum.x, minimum.y, minimum.z, maximum.x, maximum.y, maximum.z, 0.0f, 0.0f, 0.0f, radius}) PutValue(output, value);
    PutName(output, "frame", 16u);

    output->insert(output->end(), {'I', 'D', 'P', '3'});
    PutName(output, "surface", 64u);
    // Offsets here count from the start of the surface, not of the model. The triangle offset is
    // listed before the shader offset although the shader block comes first in the bytes.
    PutInts(output, {0, 1, 1, vertexCount, triangleCount, triangleOffset, surfaceHeaderSize, texCoordOffset, vertexOffset, surfaceSize});
    PutName(output, shader, 64u);
    PutInts(output, {0});

    // The reader reverses each triangle into the engine's winding.
    for (std::size_t i = 0u; i < mesh.triangles.size(); i += 3u)
    {
        PutInts(output, {static_cast<std::int32_t>(mesh.triangles[i + 2u]), static_cast<std::int32_t>(mesh.triangles[i + 1u]), static_cast<std::int32_t>(mesh.triangles[i])});
    }
    for (const coreVector2& texCoord : mesh.texCoords)
    {
        PutValue(output, texCoord.x);
        PutValue(output, texCoord.y);
    }
    for (std::size_t i = 0u; i < mesh.positions.size(); ++i)
    {
        // Rounding to 1/64 moves a coordinate by at most 1/128: 1.172 becomes 75 and reads back as
        // 1.171875. The range check above guarantees that the result fits 16 bits.
        for (const float coordinate : {mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z}) PutValue(output, static_cast<std::int16_t>(std::lround(coordinate * 64.0f)));
        PutNormal(output, mesh.normals[i]);
    }

    // The sizes above must match what was written, or every offset would be off.
    if (output->size() - start != static_cast<std::size_t>(surfaceOffset + surfaceSize)) return "internal error: the md3 layout does not add up";
    return std::string();
}
