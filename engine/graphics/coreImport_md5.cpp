// The md5mesh reader: the bind pose of the first mesh of an md5mesh text (version 10).
//
// The text is read record by record, each record a fixed sequence of tokens separated by blank
// space, as the format's writers lay it out; after every record, blank space and whole comment
// lines (starting with "/") are skipped. Keywords, brackets and the quoted texts (command line,
// joint and shader names) are skipped unseen; a quoted text is one token up to its closing quote
// on the same line, blanks and all. Numbers are read in place with std::from_chars, and each
// must fit its type: a number that does not, a missing token, an unclosed quote, a count larger
// than the rest of the text can hold, or an index outside its list rejects the whole file. All
// meshes are read and checked; only the first one with vertices is kept.
#include "engine/graphics/coreImport.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace
{
struct MD5Joint final
{
    std::int32_t parent;
    coreVector3 position;
    coreVector4 orientation; // w from the unit-length rule, negative
};

struct MD5Vertex final
{
    coreVector2 texCoord;
    std::int32_t firstWeight;
    std::int32_t weightCount;
};

struct MD5Weight final
{
    std::int32_t joint;
    float bias;
    coreVector3 position;
};

struct MD5Mesh final
{
    std::vector<MD5Vertex> vertices;
    // Three indices per triangle, kept in the order first, third, second of the file, which
    // turns the file's winding into the engine's front-facing one.
    std::vector<std::uint16_t> triangles;
    std::vector<MD5Weight> weights;
};

// The number of tokens of each repeated record, to test a count against the rest of the text.
constexpr int MD5_JOINT_TOKENS = 13;   // name parent ( x y z ) ( x y z )
constexpr int MD5_VERTEX_TOKENS = 8;   // vert index ( u v ) first count
constexpr int MD5_TRIANGLE_TOKENS = 5; // tri index i0 i1 i2
constexpr int MD5_WEIGHT_TOKENS = 9;   // weight index joint bias ( x y z )

bool IsSpace(char character)
{
    return character == ' ' || (character >= '\t' && character <= '\r');
}

// A failed read marks the cursor, and every later read gives zero; callers test IsValid before
// they use what they read.
class MD5Cursor final
{
public:
    MD5Cursor(const char* text, std::size_t size)
        : m_current(text)
        , m_end(text + size)
        , m_failed(false)
    {
    }

    bool IsValid() const { return !m_failed; }

    void SkipComments()
    {
        SkipSpace();
        while (m_current != m_end && *m_current == '/')
        {
            const void* lineEnd = std::memchr(m_current, '\n', static_cast<std::size_t>(m_end - m_current));
            m_current = lineEnd ? static_cast<const char*>(lineEnd) : m_end;
            SkipSpace();
        }
    }

    std::string_view ReadToken()
    {
        SkipSpace();
        const char* start = m_current;
        if (m_current != m_end && *m_current == '"')
        {
            // The text runs to its closing quote; a line end or the end of the text first is
            // an unclosed quote.
            ++m_current;
            while (m_current != m_end && *m_current != '"' && *m_current != '\n' && *m_current != '\r') ++m_current;
            if (m_current == m_end || *m_current != '"')
            {
                m_failed = true;
                return std::string_view();
            }
            ++m_current;
        }
        while (m_current != m_end && !IsSpace(*m_current)) ++m_current;
        if (start == m_current) m_failed = true;
        return std::string_view(start, static_cast<std::size_t>(m_current - start));
    }

    void SkipTokens(int count)
    {
        for (int i = 0; i < count; ++i) ReadToken();
    }

    template <typename T>
    T ReadNumber()
    {
        SkipSpace();
        // Like formatted scanning, a number may carry a plus sign, which std::from_chars refuses.
        const char* start = m_current;
        if (start != m_end && *start == '+' && start + 1 != m_end && start[1] != '-') ++start;

        T value = T();
        std::from_chars_result result;
        if constexpr (std::is_floating_point_v<T>)
        {
            result = std::from_chars(start, m_end, value, std::chars_format::general);
            if (result.ec == std::errc::result_out_of_range)
            {
                // Too small for a float is not too large: like any text reader, round it to
                // zero or the nearest subnormal. Only a value too large for a float fails.
                double wide = 0.0;
                const std::from_chars_result retry = std::from_chars(start, m_end, wide, std::chars_format::general);
                if (retry.ec == std::errc() && std::fabs(wide) < 1.0)
                {
                    value = static_cast<T>(wide);
                    result = retry;
                }
            }
        }
        else
        {
            result = std::from_chars(start, m_end, value);
        }

        // Infinity and NaN are spelled out in text only by a broken writer; geometry built from
        // them could not be drawn.
        bool fits = result.ec == std::errc();
        if constexpr (std::is_floating_point_v<T>) fits = fits && std::isfinite(value);
        if (m_failed || !fits)
        {
            m_failed = true;
            return T();
        }
        m_current = result.ptr;
        return value;
    }

    // A count of records is usable when it is not negative and the rest of the text can hold
    // that many records of the given number of tokens, each with its blank before the next.
    bool CanHold(std::int32_t count, int tokens) const
    {
        const std::size_t rest = static_cast<std::size_t>(m_end - m_current);
        return !m_failed && count >= 0 && static_cast<std::size_t>(count) <= (rest + 1u) / (2u * static_cast<std::size_t>(tokens));
    }

private:
    void SkipSpace()
    {
        while (m_current != m_end && IsSpace(*m_current)) ++m_current;
    }

    const char* m_current;
    const char* m_end;
    bool m_failed;
};

bool ParseJoints(MD5Cursor& cursor, std::int32_t count, std::vector<MD5Joint>* joints)
{
    if (!cursor.CanHold(count, MD5_JOINT_TOKENS)) return false;
    joints->resize(static_cast<std::size_t>(count));

    for (MD5Joint& joint : *joints)
    {
        cursor.ReadToken();
        joint.parent = cursor.ReadNumber<std::int32_t>();
        cursor.ReadToken();
        joint.position.x = cursor.ReadNumber<float>();
        joint.position.y = cursor.ReadNumber<float>();
        joint.position.z = cursor.ReadNumber<float>();
        cursor.SkipTokens(2);
        const float x = cursor.ReadNumber<float>();
        const float y = cursor.ReadNumber<float>();
        const float z = cursor.ReadNumber<float>();
        cursor.ReadToken();
        cursor.SkipComments();
        if (!cursor.IsValid()) return false;

        // Parents are not used, but a joint that names a missing one is a broken file.
        if (joint.parent < -1 || joint.parent >= count) return false;

        // The file keeps only x, y and z of the unit quaternion; w is taken as the non-positive
        // root, and as 0 when rounding pushed the three past unit length.
        const float rest = 1.0f - x * x - y * y - z * z;
        joint.orientation = coreVector4(x, y, z, rest < 0.0f ? 0.0f : -std::sqrt(rest));
    }
    return true;
}

// Reads a record count after the tokens before it and sizes the list for that many records;
// false when the rest of the text cannot hold them.
template <typename T>
bool ReadCount(MD5Cursor& cursor, int skippedTokens, int recordTokens, std::size_t entriesPerRecord, std::vector<T>* list)
{
    cursor.SkipTokens(skippedTokens);
    const std::int32_t count = cursor.ReadNumber<std::int32_t>();
    cursor.SkipComments();
    if (!cursor.CanHold(count, recordTokens)) return false;
    list->resize(static_cast<std::size_t>(count) * entriesPerRecord);
    return true;
}

bool ParseMesh(MD5Cursor& cursor, std::int32_t jointCount, MD5Mesh* mesh)
{
    if (!ReadCount(cursor, 3, MD5_VERTEX_TOKENS, 1u, &mesh->vertices)) return false;
    const std::size_t vertexCount = mesh->vertices.size();

    for (MD5Vertex& vertex : mesh->vertices)
    {
        cursor.ReadToken();
        cursor.ReadNumber<std::int32_t>();
        cursor.ReadToken();
        vertex.texCoord.x = cursor.ReadNumber<float>();
        vertex.texCoord.y = cursor.ReadNumber<float>();
        cursor.ReadToken();
        vertex.firstWeight = cursor.ReadNumber<std::int32_t>();
        vertex.weightCount = cursor.ReadNumber<std::int32_t>();
        cursor.SkipComments();
        if (!cursor.IsValid()) return false;
    }

    if (!ReadCount(cursor, 1, MD5_TRIANGLE_TOKENS, 3u, &mesh->triangles)) return false;

    for (std::size_t i = 0u; i < mesh->triangles.size(); i += 3u)
    {
        cursor.ReadToken();
        cursor.ReadNumber<std::int32_t>();
        const std::uint16_t first = cursor.ReadNumber<std::uint16_t>();
        const std::uint16_t second = cursor.ReadNumber<std::uint16_t>();
        const std::uint16_t third = cursor.ReadNumber<std::uint16_t>();
        cursor.SkipComments();
        if (!cursor.IsValid()) return false;
        if (first >= vertexCount || second >= vertexCount || third >= vertexCount) return false;

        mesh->triangles[i] = first;
        mesh->triangles[i + 1u] = third;
        mesh->triangles[i + 2u] = second;
    }

    if (!ReadCount(cursor, 1, MD5_WEIGHT_TOKENS, 1u, &mesh->weights)) return false;
    const std::int64_t weightCount = static_cast<std::int64_t>(mesh->weights.size());

    for (MD5Weight& weight : mesh->weights)
    {
        cursor.ReadToken();
        cursor.ReadNumber<std::int32_t>();
        weight.joint = cursor.ReadNumber<std::int32_t>();
        weight.bias = cursor.ReadNumber<float>();
        cursor.ReadToken();
        weight.position.x = cursor.ReadNumber<float>();
        weight.position.y = cursor.ReadNumber<float>();
        weight.position.z = cursor.ReadNumber<float>();
        cursor.ReadToken();
        cursor.SkipComments();
        if (!cursor.IsValid()) return false;
        if (weight.joint < 0 || weight.joint >= jointCount) return false;
    }

    // The weights come after the vertices, so the vertices' ranges are checked only now.
    for (const MD5Vertex& vertex : mesh->vertices)
    {
        if (vertex.firstWeight < 0 || vertex.weightCount < 0) return false;
        if (static_cast<std::int64_t>(vertex.firstWeight) + vertex.weightCount > weightCount) return false;
    }
    return true;
}

// Reads the whole text into the joints and the first mesh with vertices (an empty mesh before
// it is read over by the next one); the further meshes are read into the scratch mesh and
// dropped. False when the version line is not "MD5Version" 10, when the file has no mesh, or
// when any record is broken.
bool ParseMD5Mesh(MD5Cursor& cursor, std::vector<MD5Joint>* joints, MD5Mesh* first, MD5Mesh* scratch)
{
    cursor.SkipComments();
    const std::string_view keyword = cursor.ReadToken();
    const std::int32_t version = cursor.ReadNumber<std::int32_t>();
    cursor.SkipComments();
    if (!cursor.IsValid() || keyword.substr(0u, 10u) != "MD5Version" || version != 10) return false;

    cursor.SkipTokens(2);
    cursor.SkipComments();
    cursor.ReadToken();
    const std::int32_t jointCount = cursor.ReadNumber<std::int32_t>();
    cursor.SkipComments();
    cursor.ReadToken();
    const std::int32_t meshCount = cursor.ReadNumber<std::int32_t>();
    cursor.SkipComments();
    if (!cursor.IsValid() || jointCount < 0 || meshCount < 1) return false;

    // The joints block, then one block per mesh, each between a keyword with its opening brace
    // and a closing brace.
    for (std::int32_t block = 0; block <= meshCount; ++block)
    {
        cursor.SkipTokens(2);
        cursor.SkipComments();
        const bool read = (block == 0) ? ParseJoints(cursor, jointCount, joints) : ParseMesh(cursor, jointCount, first->vertices.empty() ? first : scratch);
        cursor.ReadToken();
        cursor.SkipComments();
        if (!read || !cursor.IsValid()) return false;
    }
    return true;
}

// The rotation of v by the unit quaternion (q, w): v + 2 q x (q x v + w v).
coreVector3 Rotate(const coreVector4& orientation, const coreVector3& v)
{
    const coreVector3 q = orientation.xyz();
    return v + coreVector3::Cross(q, coreVector3::Cross(q, v) + v * orientation.w) * 2.0f;
}

bool IsFinite(const coreVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}

coreStatus ImportMD5(const std::uint8_t* data, std::size_t size, coreImportMesh* mesh)
{
    if (mesh) mesh->Clear();
    if (!data || !mesh) return CORE_BAD_ARGUMENT;

    std::vector<MD5Joint> joints;
    MD5Mesh first;
    MD5Mesh scratch;
    MD5Cursor cursor(reinterpret_cast<const char*>(data), size);
    if (!ParseMD5Mesh(cursor, &joints, &first, &scratch)) return CORE_BAD_DATA;

    const std::size_t vertexCount = first.vertices.size();
    mesh->vertices.resize(vertexCount);
    for (std::size_t i = 0u; i < vertexCount; ++i)
    {
        const MD5Vertex& source = first.vertices[i];
        coreVector3 position;
        for (std::int32_t j = 0; j < source.weightCount; ++j)
        {
            const MD5Weight& weight = first.weights[static_cast<std::size_t>(source.firstWeight + j)];
            const MD5Joint& joint = joints[static_cast<std::size_t>(weight.joint)];
            position += (joint.position + Rotate(joint.orientation, weight.position)) * weight.bias;
        }

        // Finite numbers can still add up past the float range.
        if (!IsFinite(position))
        {
            mesh->Clear();
            return CORE_BAD_DATA;
        }
        mesh->vertices[i].position = position;
        mesh->vertices[i].texCoord = source.texCoord;
    }

    mesh->indices.assign(first.triangles.begin(), first.triangles.end());
    ImportBuildFrames(mesh, true);
    return CORE_OK;
}
