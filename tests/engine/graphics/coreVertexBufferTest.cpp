// Tests of vertex buffers: attribute layouts, normalisation and activation on both GL paths.
#include <gtest/gtest.h>

#include "engine/graphics/coreVertexBuffer.h"
#include "tests/engine/graphics/coreGLTestSupport.h"

namespace
{
// Reads one integer state of an attribute from the vertex array object bound at the time of the
// call. The value starts at -1, which no check below expects, so a query that GL rejects and
// leaves unwritten fails its test instead of passing as 0 or GL_FALSE.
GLint Attribute(GLuint location, GLenum name)
{
    GLint value = -1;
    glGetVertexAttribiv(location, name, &value);
    return value;
}
}

TEST(coreVertexBuffer, IntegerTypesAreNormalisedFloatsAreNot)
{
    // The two packed 2_10_10_10 types count as integers too.
    const struct { GLenum type; bool normalised; } cases[] = {
        {GL_BYTE, true}, {GL_UNSIGNED_BYTE, true}, {GL_SHORT, true}, {GL_UNSIGNED_SHORT, true}, {GL_INT, true}, {GL_UNSIGNED_INT, true},
        {GL_INT_2_10_10_10_REV, true}, {GL_UNSIGNED_INT_2_10_10_10_REV, true}, {GL_FLOAT, false}, {GL_HALF_FLOAT, false}, {GL_DOUBLE, false},
    };
    for (const auto& row : cases) EXPECT_EQ(coreVertexBuffer::IsNormalised(row.type), row.normalised) << "0x" << std::hex << row.type;
}

TEST(coreVertexBuffer, RecreatingKeepsTheAttributesAndDeleteDropsThem)
{
    coreGLTestEngine engine;
    coreVertexBuffer buffer;
    // The attributes are declared before any storage exists; the activation test does it the other
    // way round.
    buffer.AddAttribute(0u, 3u, GL_FLOAT, 0u);
    buffer.AddAttribute(2u, 4u, GL_UNSIGNED_SHORT, 12u);
    buffer.Create(10u, 20u, nullptr, CORE_BUFFER_STATIC);
    // 10 vertices of 20 bytes each. The last attribute ends at 12 + 4 * 2 = 20, exactly the
    // stride.
    EXPECT_EQ(buffer.GetSize(), 200u);
    EXPECT_EQ(buffer.GetTarget(), static_cast<std::uint32_t>(GL_ARRAY_BUFFER));

    // A second Create without a Delete replaces count and stride (4 * 24 = 96 bytes) but must not
    // clear or double the attribute list.
    buffer.Create(4u, 24u, nullptr, CORE_BUFFER_DYNAMIC);
    EXPECT_EQ(buffer.GetStride(), 24u);
    EXPECT_EQ(buffer.GetSize(), 96u);
    ASSERT_EQ(buffer.GetAttributes().size(), 2u);
    // The list is indexed by order of adding, so entry 1 is the attribute at location 2.
    EXPECT_EQ(buffer.GetAttributes()[1].offset, 12u);

    buffer.Delete();
    EXPECT_FALSE(buffer.IsValid());
    EXPECT_EQ(buffer.GetStride(), 0u);
    EXPECT_TRUE(buffer.GetAttributes().empty());
}

// The attributes feed the current vertex array object through attribute bindings or through
// plain pointers, with the same layout either way.
TEST(coreVertexBuffer, ActivateFeedsTheAttributesOnBothPaths)
{
    coreGLTestEngine engine;
    // Taken before the loop overrides the extension's flag. Without the extension only the pointer
    // path runs.
    const bool hasBinding = GLEW_ARB_vertex_attrib_binding;
    for (const bool binding : {true, false})
    {
        if (binding && !hasBinding) continue;
        SCOPED_TRACE(binding ? "attribute bindings" : "attribute pointers");
        const coreGLFlag flag(CORE_GL_FLAG(ARB_vertex_attrib_binding), binding);

        coreVertexBuffer buffer;
        buffer.Create(4u, 20u, nullptr, CORE_BUFFER_STATIC);
        buffer.AddAttribute(0u, 3u, GL_FLOAT, 0u);
        // Offsets 0, 12 and 16 pack the three attributes into 20 bytes. The gaps in the locations
        // (0, 3, 5) show that a location is not just the position in the list.
        buffer.AddAttribute(3u, 4u, GL_UNSIGNED_BYTE, 12u);
        buffer.AddAttribute(5u, 2u, GL_SHORT, 16u);
        // The argument is the binding point, which the checks below find again on the binding
        // path.
        buffer.Activate(1u);

        const struct { GLuint location; GLint size; GLenum type; bool normalised; GLint offset; } expected[] = {
            {0u, 3, GL_FLOAT, false, 0}, {3u, 4, GL_UNSIGNED_BYTE, true, 12}, {5u, 2, GL_SHORT, true, 16}};
        for (const auto& row : expected)
        {
            SCOPED_TRACE(row.location);
            EXPECT_EQ(Attribute(row.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
            EXPECT_EQ(Attribute(row.location, GL_VERTEX_ATTRIB_ARRAY_SIZE), row.size);
            EXPECT_EQ(Attribute(row.location, GL_VERTEX_ATTRIB_ARRAY_TYPE), static_cast<GLint>(row.type));
            EXPECT_EQ(Attribute(row.location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), row.normalised ? GL_TRUE : GL_FALSE);
            EXPECT_EQ(Attribute(row.location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffer.GetBuffer()));
            if (binding)
            {
                EXPECT_EQ(Attribute(row.location, GL_VERTEX_ATTRIB_BINDING), 1);
                EXPECT_EQ(Attribute(row.location, GL_VERTEX_ATTRIB_RELATIVE_OFFSET), row.offset);
            }
            else
            {
                // Plain pointers keep the stride per attribute and the byte offset as the pointer
                // value; with bindings the stride belongs to the binding point and is read after
                // this loop.
                EXPECT_EQ(Attribute(row.location, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 20);
                void* pointer = nullptr;
                glGetVertexAttribPointerv(row.location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer), static_cast<std::uintptr_t>(row.offset));
            }
            // The enabled state lives in the vertex array object and outlasts the buffer, so it is
            // cleared here; otherwise the second pass could find attributes enabled by the first.
            glDisableVertexAttribArray(row.location);
        }
        if (binding)
        {
            GLint stride = 0;
            glGetIntegeri_v(GL_VERTEX_BINDING_STRIDE, 1u, &stride);
            EXPECT_EQ(stride, 20);
        }
    }
}
