// Model file import: the choice of reader and the normals and tangent frames both readers share.
#include "engine/graphics/coreImport.h"

#include <cctype>
#include <cmath>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreUtility.h"

namespace
{
double LengthSq(const coreVector3& v)
{
    const double x = v.x, y = v.y, z = v.z;
    return x * x + y * y + z * z;
}

// The length is taken in double precision, so huge components do not overflow to an infinite
// length, tiny ones do not vanish, and a vector along an axis comes out exactly 1 long (a float
// reciprocal would often give 0.99999994, which packs a step short). False for a zero, infinite
// or NaN vector, which stays as it is.
bool Normalize(coreVector3* v)
{
    const double lengthSq = LengthSq(*v);
    if (!(lengthSq > 0.0) || !std::isfinite(lengthSq)) return false;

    const double inverse = 1.0 / std::sqrt(lengthSq);
    *v = coreVector3(static_cast<float>(v->x * inverse), static_cast<float>(v->y * inverse), static_cast<float>(v->z * inverse));
    return true;
}

// (a x b) . c in double precision: the sums of a tiny triangle are so small that the product
// of three of them vanishes in float, and with it the sign of the handedness.
double TripleProduct(const coreVector3& a, const coreVector3& b, const coreVector3& c)
{
    const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    return (ay * bz - az * by) * c.x + (az * bx - ax * bz) * c.y + (ax * by - ay * bx) * c.z;
}

void AddNormal(coreImportVertex* vertices, std::uint16_t a, std::uint16_t b, std::uint16_t c)
{
    // The edges are normalised before the cross product, so every triangle adds about the same
    // weight whatever its size; a zero-length edge adds nothing.
    coreVector3 edge1 = vertices[b].position - vertices[a].position;
    coreVector3 edge2 = vertices[c].position - vertices[a].position;
    if (!Normalize(&edge1) || !Normalize(&edge2)) return;

    const coreVector3 normal = coreVector3::Cross(edge1, edge2);
    vertices[a].normal += normal;
    vertices[b].normal += normal;
    vertices[c].normal += normal;
}

// The sums of one vertex's triangles, kept apart from the vertices so the triangle pass writes
// only this compact array.
struct FrameSum final
{
    coreVector3 tangent;
    coreVector3 bitangent;
};

void AddTangent(const coreImportVertex* vertices, FrameSum* sums, std::uint16_t a, std::uint16_t b, std::uint16_t c)
{
    const coreVector3 edge1 = vertices[b].position - vertices[a].position;
    const coreVector3 edge2 = vertices[c].position - vertices[a].position;
    const coreVector2 delta1 = vertices[b].texCoord - vertices[a].texCoord;
    const coreVector2 delta2 = vertices[c].texCoord - vertices[a].texCoord;

    // Texture coordinates on a line (or a point) give no tangent direction at all.
    const float determinant = delta1.x * delta2.y - delta1.y * delta2.x;
    if (determinant == 0.0f) return;
    const float inverse = 1.0f / determinant;

    const coreVector3 tangent = (edge1 * delta2.y - edge2 * delta1.y) * inverse;
    const coreVector3 bitangent = (edge2 * delta1.x - edge1 * delta2.x) * inverse;

    // Zero times a finite value is zero, times infinity or NaN it is NaN: one test for all six.
    const coreVector3 probe = tangent * 0.0f + bitangent * 0.0f;
    if (probe.x + probe.y + probe.z != 0.0f) return;

    for (const std::uint16_t index : {a, b, c})
    {
        sums[index].tangent += tangent;
        sums[index].bitangent += bitangent;
    }
}

void FinishNormals(coreImportVertex* vertices, std::size_t count)
{
    // A vertex that no usable triangle touches still needs a unit normal for the packing.
    for (std::size_t i = 0u; i < count; ++i)
    {
        if (!Normalize(&vertices[i].normal)) vertices[i].normal = coreVector3(0.0f, 0.0f, 1.0f);
    }
}

void FinishTangents(coreImportVertex* vertices, const FrameSum* sums, std::size_t count)
{
    for (std::size_t i = 0u; i < count; ++i)
    {
        const coreVector3& normal = vertices[i].normal;
        const coreVector3& sum = sums[i].tangent;

        // A NaN test value (from an overflowed sum) gives the right-handed frame.
        const float handedness = TripleProduct(normal, sum, sums[i].bitangent) < 0.0 ? -1.0f : 1.0f;

        // When the sum (nearly) follows the normal, what is left after taking out the part along
        // the normal is rounding noise, which may point anywhere, even along the normal again.
        coreVector3 tangent = sum - normal * coreVector3::Dot(normal, sum);
        bool isUsable = LengthSq(tangent) > 1e-10 * LengthSq(sum) && Normalize(&tangent);

        // Otherwise a second pass removes what rounding left along the normal, where it matters.
        if (isUsable && std::fabs(coreVector3::Dot(normal, tangent)) > 1e-6f)
        {
            tangent -= normal * coreVector3::Dot(normal, tangent);
            isUsable = Normalize(&tangent);
        }
        if (!isUsable)
        {
            // Any direction perpendicular to the normal will do; the axis least along it keeps
            // the projection far from zero.
            const coreVector3 axis = std::fabs(normal.x) < 0.9f ? coreVector3(1.0f, 0.0f, 0.0f) : coreVector3(0.0f, 1.0f, 0.0f);
            tangent = axis - normal * coreVector3::Dot(normal, axis);
            Normalize(&tangent);
        }
        vertices[i].tangent = coreVector4(tangent, handedness);
    }
}

// The first extension characters name the reader; a path without extension names none.
bool HasReaderPrefix(const char* path, const char* extension, const char* prefix)
{
    if (extension == path) return false;
    for (int i = 0; i < 3; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(extension[i])) != prefix[i]) return false;
    }
    return true;
}
}

coreStatus ImportModel(const char* path, const std::uint8_t* data, std::size_t size, coreImportMesh* mesh)
{
    if (!mesh) return CORE_BAD_ARGUMENT;
    const char* name = path ? path : "";
    const char* extension = coreUtility::FileExtension(name);

    coreStatus (*reader)(const std::uint8_t*, std::size_t, coreImportMesh*) = nullptr;
    if (HasReaderPrefix(name, extension, "md5"))
        reader = ImportMD5;
    else if (HasReaderPrefix(name, extension, "md3"))
        reader = ImportMD3;
    else
    {
        mesh->Clear();
        Core::Log->Warning("Model (%s) could not be identified (valid extensions: md5[mesh], md3)", name);
        return CORE_BAD_DATA;
    }

    // A rejected file and a file without vertices fail alike: the readers leave the mesh empty.
    reader(data, size, mesh);
    if (mesh->vertices.empty())
    {
        Core::Log->Warning("Model (%s) could not be loaded", name);
        return CORE_BAD_DATA;
    }
    return CORE_OK;
}

void ImportBuildFrames(coreImportMesh* mesh, bool computeNormals)
{
    coreImportVertex* vertices = mesh->vertices.data();
    const std::vector<std::uint16_t>& indices = mesh->indices;

    std::vector<FrameSum> sums(mesh->vertices.size());
    for (std::size_t i = 0u; i + 2u < indices.size(); i += 3u)
    {
        if (computeNormals) AddNormal(vertices, indices[i], indices[i + 1u], indices[i + 2u]);
        AddTangent(vertices, sums.data(), indices[i], indices[i + 1u], indices[i + 2u]);
    }
    if (computeNormals) FinishNormals(vertices, mesh->vertices.size());
    FinishTangents(vertices, sums.data(), mesh->vertices.size());
}
