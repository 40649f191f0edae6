// Tests of data buffers: storage modes, the map protocol on every path, and the bind cache.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreDataBuffer.h"
#include "tests/engine/graphics/coreGLTestSupport.h"

namespace
{
// Asks the GL context itself for a buffer parameter. The binding is saved and put back with raw GL
// calls, so the bind cache of coreDataBuffer still matches the context afterwards. The value
// starts at -1 because a query that raises a GL error writes nothing, and the caller's comparison
// then fails.
GLint BufferParameter(const coreDataBuffer& buffer, GLenum name)
{
    GLint value = -1;
    GLint previous = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.GetBuffer());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, name, &value);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous));
    return value;
}

// Reads the binding from the context rather than from the cache, which is what lets the tests tell
// a real bind from a remembered one.
GLint Bound(GLenum binding)
{
    GLint value = -1;
    glGetIntegerv(binding, &value);
    return value;
}

// Which optional paths a case takes away from the context.
struct Paths
{
    const char* name;
    bool bufferStorage, mapBufferRange, directStateAccess;
};
// The order counts: one test picks the last entry by its index, 4. That entry switches off the
// other two extensions as well, which leaves only the plain buffer calls.
constexpr Paths PATHS[] = {
    {"all extensions", true, true, true},
    {"no direct state access", true, true, false},
    {"no buffer storage", false, true, true},
    {"no buffer storage, no direct state access", false, true, false},
    {"no map buffer range", false, false, false},
};

// Each wish is combined with what the driver reports, so a case can take an extension away but not
// claim one that is absent. The GLEW flags are read on construction, so the guard has to be made
// after the engine has set up its context.
class PathGuard final
{
public:
    explicit PathGuard(const Paths& paths)
    : m_storage(CORE_GL_FLAG(ARB_buffer_storage), paths.bufferStorage && GLEW_ARB_buffer_storage)
    , m_range(CORE_GL_FLAG(ARB_map_buffer_range), paths.mapBufferRange && GLEW_ARB_map_buffer_range)
    , m_direct(CORE_GL_FLAG(ARB_direct_state_access), paths.directStateAccess && GLEW_ARB_direct_state_access)
    {
    }

private:
    coreGLFlag m_storage, m_range, m_direct;
};
}

TEST(coreDataBuffer, CreateReplacesAnExistingBufferAndDeleteIsIdempotent)
{
    coreGLTestEngine engine;
    // Declaration order matters here: on leaving the test the buffer goes first, then the spy,
    // then the vector its hook writes to, and the engine last.
    std::vector<GLuint> deleted;
    coreGLSpy<&__glewDeleteBuffers> deletes;
    // The hook notes the names and still calls the original, so the GL objects really are deleted.
    deletes.SetHook([&](GLsizei count, const GLuint* names) {
        deleted.insert(deleted.end(), names, names + count);
        deletes.CallOriginal(count, names);
    });

    coreDataBuffer buffer;
    // Deleting a buffer that was never created must not reach GL at all.
    buffer.Delete();
    EXPECT_EQ(deletes.GetCount(), 0);
    EXPECT_FALSE(buffer.IsValid());

    buffer.Create(GL_ARRAY_BUFFER, 64u, nullptr, CORE_BUFFER_DYNAMIC);
    const GLuint first = buffer.GetBuffer();
    EXPECT_TRUE(buffer.IsValid());
    EXPECT_EQ(buffer.GetTarget(), static_cast<std::uint32_t>(GL_ARRAY_BUFFER));
    EXPECT_EQ(buffer.GetSize(), 64u);
    EXPECT_EQ(buffer.GetStorage(), CORE_BUFFER_DYNAMIC);

    // Create on a live buffer first gives up the old GL name, then takes over the new target and
    // size. Just the first name may be in the list at this point.
    buffer.Create(GL_ELEMENT_ARRAY_BUFFER, 32u, nullptr, CORE_BUFFER_STREAM);
    EXPECT_EQ(deleted, std::vector<GLuint>{first});
    EXPECT_EQ(buffer.GetTarget(), static_cast<std::uint32_t>(GL_ELEMENT_ARRAY_BUFFER));
    EXPECT_EQ(buffer.GetSize(), 32u);

    buffer.Delete();
    buffer.Delete();
    // Two names in total: the one replaced by the second Create and the one freed by the first of
    // the two Delete calls. The repeated Delete adds nothing.
    EXPECT_EQ(deleted.size(), 2u);
    EXPECT_FALSE(buffer.IsValid());
    EXPECT_EQ(buffer.GetTarget(), 0u);
    EXPECT_EQ(buffer.GetSize(), 0u);
    // A deleted buffer reports the static mode again, although it was last created as a stream.
    EXPECT_EQ(buffer.GetStorage(), CORE_BUFFER_STATIC);
}

TEST(coreDataBuffer, StorageModesChooseTheirGLStorage)
{
    coreGLTestEngine engine;
    // In the flags column, -1 marks a mode that stays mutable in both passes. Zero can't serve for
    // that, as it is a valid set of flags: static storage is immutable with no access bits.
    const struct { coreBufferStorage storage; GLenum usage; GLint flags; bool mapped; } cases[] = {
        {CORE_BUFFER_STATIC, GL_STATIC_DRAW, 0, false},
        {CORE_BUFFER_DYNAMIC, GL_DYNAMIC_DRAW, GL_MAP_WRITE_BIT, false},
        {CORE_BUFFER_STREAM, GL_STREAM_DRAW, -1, false},
        {CORE_BUFFER_PERSISTENT | CORE_BUFFER_FENCED, GL_DYNAMIC_DRAW, GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT, true},
    };
    // Remembered before the flag below is switched off. The immutability query depends on the real
    // driver, so it also runs in the pass that hides the extension, where it has to give GL_FALSE.
    const bool hasStorage = GLEW_ARB_buffer_storage;
    for (const bool storage : {true, false})
    {
        if (storage && !hasStorage) continue;
        const coreGLFlag flag(CORE_GL_FLAG(ARB_buffer_storage), storage);
        for (const auto& row : cases)
        {
            SCOPED_TRACE(testing::Message() << "storage 0x" << std::hex << row.storage << (storage ? " with" : " without") << " buffer storage");
            coreDataBuffer buffer;
            buffer.Create(GL_ARRAY_BUFFER, 48u, nullptr, row.storage);

            // Streams are always mutable; the others are immutable where the driver allows.
            const bool immutable = storage && row.flags >= 0;
            if (hasStorage)
            {
                EXPECT_EQ(BufferParameter(buffer, GL_BUFFER_IMMUTABLE_STORAGE), immutable ? GL_TRUE : GL_FALSE);
            }
            if (immutable)
            {
                EXPECT_EQ(BufferParameter(buffer, GL_BUFFER_STORAGE_FLAGS), row.flags);
                // A persistent buffer is mapped by Create itself and stays so, before anyone calls
                // Map.
                EXPECT_EQ(BufferParameter(buffer, GL_BUFFER_MAPPED), row.mapped ? GL_TRUE : GL_FALSE);
            }
            else
            {
                // The usage hint belongs to mutable storage. Without buffer storage the persistent
                // mode falls back to GL_DYNAMIC_DRAW and, as the next check shows, is left
                // unmapped.
                EXPECT_EQ(BufferParameter(buffer, GL_BUFFER_USAGE), static_cast<GLint>(row.usage));
                EXPECT_EQ(BufferParameter(buffer, GL_BUFFER_MAPPED), GL_FALSE);
            }
            EXPECT_EQ(BufferParameter(buffer, GL_BUFFER_SIZE), 48);
        }
    }
}

// Writes through a map reach exactly the mapped range on every path.
TEST(coreDataBuffer, MappedWritesReachTheBufferOnEveryPath)
{
    coreGLTestEngine engine;
    for (const Paths& paths : PATHS)
    {
        const PathGuard guard(paths);
        for (const coreBufferStorage storage : {coreBufferStorage(CORE_BUFFER_DYNAMIC), coreBufferStorage(CORE_BUFFER_PERSISTENT | CORE_BUFFER_FENCED)})
        {
            SCOPED_TRACE(testing::Message() << paths.name << ", storage 0x" << std::hex << storage);
            // A known background, so that a write outside the mapped range shows up as a byte that
            // is no longer zero.
            const std::vector<std::uint8_t> zeros(64u, 0u);
            coreDataBuffer buffer;
            buffer.Create(GL_ARRAY_BUFFER, 64u, zeros.data(), storage);

            // Repeating the map shows that a buffer can be mapped again after Unmap. The round
            // number is the byte written, so contents left from the round before would not match:
            // in round 2, bytes 16 to 23 must be 2 and the other 56 must be 0.
            for (int round = 1; round <= 3; ++round)
            {
                void* pointer = buffer.Map(16u, 8u, 0u);
                ASSERT_NE(pointer, nullptr);
                std::memset(pointer, round, 8u);
                buffer.Unmap(pointer);

                std::vector<std::uint8_t> expected = zeros;
                std::fill(expected.begin() + 16, expected.begin() + 24, static_cast<std::uint8_t>(round));
                EXPECT_EQ(coreReadBuffer(buffer.GetBuffer(), GL_ARRAY_BUFFER, 64u), expected) << "round " << round;
            }
        }
    }
}

TEST(coreDataBuffer, WithoutMapBufferRangeTheUnmapUploadsExactlyTheMappedRange)
{
    coreGLTestEngine engine;
    // This entry also hides direct state access, so the upload goes through glBufferSubData with a
    // target, which is the call spied on below.
    const PathGuard guard(PATHS[4]);
    coreDataBuffer buffer;
    buffer.Create(GL_ARRAY_BUFFER, 64u, nullptr, CORE_BUFFER_PERSISTENT | CORE_BUFFER_FENCED);

    // The spies are set after Create, so its own GL calls are not counted.
    coreGLSpy<&__glewBufferSubData> upload;
    coreGLSpy<&__glewMapBufferRange> map;
    coreGLSpy<&__glewFenceSync> fences;
    // With no range mapping to use, Map hands out client memory, and the data reaches GL in Unmap.
    // Offset 12 and length 20 cover bytes 12 to 31.
    void* pointer = buffer.Map(12u, 20u, GL_MAP_UNSYNCHRONIZED_BIT);
    std::memset(pointer, 0x5A, 20u);
    buffer.Unmap(pointer);

    EXPECT_EQ(map.GetCount(), 0);
    ASSERT_EQ(upload.GetCount(), 1);
    const auto [target, offset, size, data] = upload.GetCalls()[0];
    EXPECT_EQ(target, static_cast<GLenum>(GL_ARRAY_BUFFER));
    EXPECT_EQ(offset, 12);
    EXPECT_EQ(size, 20);
    // Only the address is compared: the upload reads straight from the memory Map returned, with
    // no copy in between.
    EXPECT_EQ(data, pointer);
    // The fence doesn't depend on how the data got there: the upload path sets one too, given sync
    // support.
    EXPECT_EQ(fences.GetCount(), GLEW_ARB_sync ? 1 : 0);
}

TEST(coreDataBuffer, PersistentBufferWithoutBufferStorageIsMappedOnEveryUseAndFenced)
{
    coreGLTestEngine engine;
    const coreGLFlag storage(CORE_GL_FLAG(ARB_buffer_storage), false);
    // Keeps mapping on the calls that take a target, where the spies below are listening.
    const coreGLFlag direct(CORE_GL_FLAG(ARB_direct_state_access), false);
    coreDataBuffer buffer;
    buffer.Create(GL_UNIFORM_BUFFER, 272u, nullptr, CORE_BUFFER_PERSISTENT | CORE_BUFFER_FENCED);

    coreGLSpy<&__glewMapBufferRange> map;
    coreGLSpy<&__glewUnmapBuffer> unmap;
    coreGLSpy<&__glewFenceSync> fences;
    // Without buffer storage no mapping can outlive its use, so each of the three rounds costs one
    // map, one unmap and, where sync exists, one fence.
    for (int i = 0; i < 3; ++i) buffer.Unmap(buffer.Map(0u, 272u, GL_MAP_UNSYNCHRONIZED_BIT));

    EXPECT_EQ(map.GetCount(), 3);
    EXPECT_EQ(unmap.GetCount(), 3);
    EXPECT_EQ(fences.GetCount(), GLEW_ARB_sync ? 3 : 0);
    // Write access is always asked for, on top of the caller's flags.
    EXPECT_EQ(std::get<3>(map.GetCalls()[0]), static_cast<GLbitfield>(GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_WRITE_BIT));
}

TEST(coreDataBuffer, ClearAndInvalidateOnlyWithTheirExtensions)
{
    coreGLTestEngine engine;
    coreDataBuffer buffer;
    buffer.Create(GL_ARRAY_BUFFER, 16u, std::vector<std::uint8_t>(16u, 1u).data(), CORE_BUFFER_DYNAMIC);
    // Four equal bytes, so the expected contents don't depend on byte order. The 16-byte buffer
    // holds four such values.
    const std::uint32_t value = 0xA5A5A5A5u;
    // Taken before the flags are overridden, since the expectations further down depend on what
    // the driver really offers.
    const bool canClear = GLEW_ARB_clear_buffer_object, canInvalidate = GLEW_ARB_invalidate_subdata;

    for (const bool direct : {true, false})
    {
        const coreGLFlag flag(CORE_GL_FLAG(ARB_direct_state_access), direct && GLEW_ARB_direct_state_access);
        // Without the extension the buffer keeps its initial ones, which the block after the loop
        // then expects.
        if (!GLEW_ARB_clear_buffer_object) break;
        buffer.Clear(GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, &value);
        EXPECT_EQ(coreReadBuffer(buffer.GetBuffer(), GL_ARRAY_BUFFER, 16u), std::vector<std::uint8_t>(16u, 0xA5u));
    }
    {
        const coreGLFlag flag(CORE_GL_FLAG(ARB_clear_buffer_object), false);
        // Zero differs from both possible contents, 0xA5 and 1, so a clear that went through
        // despite the hidden extension would be seen.
        const std::uint32_t other = 0u;
        buffer.Clear(GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, &other);
        EXPECT_EQ(coreReadBuffer(buffer.GetBuffer(), GL_ARRAY_BUFFER, 16u), std::vector<std::uint8_t>(16u, canClear ? 0xA5u : 1u));
    }

    coreGLSpy<&__glewInvalidateBufferData> invalidate;
    buffer.Invalidate();
    EXPECT_EQ(invalidate.GetCount(), canInvalidate ? 1 : 0);
    {
        const coreGLFlag flag(CORE_GL_FLAG(ARB_invalidate_subdata), false);
        buffer.Invalidate();
    }
    // The count must not have moved: with its extension hidden, Invalidate makes no GL call.
    EXPECT_EQ(invalidate.GetCount(), canInvalidate ? 1 : 0);
}

TEST(coreDataBuffer, RedundantBindsAreSkipped)
{
    coreGLTestEngine engine;
    coreDataBuffer vertices, indices;
    vertices.Create(GL_ARRAY_BUFFER, 16u, nullptr, CORE_BUFFER_STATIC);
    indices.Create(GL_ELEMENT_ARRAY_BUFFER, 16u, nullptr, CORE_BUFFER_STATIC);

    coreGLSpy<&__glewBindBuffer> binds;
    // Both were bound by their creation already.
    coreDataBuffer::Bind(GL_ARRAY_BUFFER, vertices.GetBuffer());
    coreDataBuffer::Bind(GL_ELEMENT_ARRAY_BUFFER, indices.GetBuffer());
    EXPECT_EQ(binds.GetCount(), 0);

    // With true, Unbind also issues the GL call. The second one finds the cache already at zero
    // and is skipped, hence a count of one.
    coreDataBuffer::Unbind(GL_ARRAY_BUFFER, true);
    coreDataBuffer::Unbind(GL_ARRAY_BUFFER, true);
    EXPECT_EQ(binds.GetCount(), 1);
    EXPECT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), 0);

    coreDataBuffer::Bind(GL_ARRAY_BUFFER, vertices.GetBuffer());
    coreDataBuffer::Bind(GL_ARRAY_BUFFER, vertices.GetBuffer());
    // One unbind and one bind so far; the repeated bind added nothing.
    EXPECT_EQ(binds.GetCount(), 2);
    EXPECT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(vertices.GetBuffer()));

    // GL changed a binding behind the cache (as a vertex array object does): only the cache is told.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0u);
    // The raw glBindBuffer above goes through the same GLEW pointer as the spy, so it was counted
    // and has to be dropped.
    binds.Clear();
    // With false, only the cache entry is reset. Without this the next Bind would find the old
    // name still cached and skip the call, leaving GL with nothing bound.
    coreDataBuffer::Unbind(GL_ELEMENT_ARRAY_BUFFER, false);
    EXPECT_EQ(binds.GetCount(), 0);
    coreDataBuffer::Bind(GL_ELEMENT_ARRAY_BUFFER, indices.GetBuffer());
    EXPECT_EQ(binds.GetCount(), 1);
    EXPECT_EQ(Bound(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(indices.GetBuffer()));

    // A new target gets its entry and a real bind.
    coreDataBuffer::Bind(GL_PIXEL_UNPACK_BUFFER, vertices.GetBuffer());
    coreDataBuffer::Bind(GL_PIXEL_UNPACK_BUFFER, vertices.GetBuffer());
    // The index buffer's rebind and the first bind on the new target; the second one there is
    // skipped.
    EXPECT_EQ(binds.GetCount(), 2);
    coreDataBuffer::Unbind(GL_PIXEL_UNPACK_BUFFER, true);
}

// Hands out the given name for every new buffer, as a driver that reuses freed names does (a
// compatibility context creates the object when the name is first bound).
class ReuseNames final
{
public:
    // The hook keeps a reference, so the name must outlive this object.
    explicit ReuseNames(const std::uint32_t& name)
    {
        // The original is not called, so GL reserves no name of its own.
        m_spy.SetHook([&name](GLsizei count, GLuint* names) { std::fill(names, names + count, name); });
    }

private:
    coreGLSpy<&__glewGenBuffers> m_spy;
};

// A deleted buffer's name, handed out again for a buffer on another target, is bound for real
// on the target whose cache entry still held the old name.
TEST(coreDataBuffer, ReusedNameIsBoundForRealOnTheOldTarget)
{
    coreGLTestEngine engine;
    auto first = std::make_unique<coreDataBuffer>();
    first->Create(GL_ARRAY_BUFFER, 4u, "old", CORE_BUFFER_STATIC);
    const std::uint32_t name = first->GetBuffer();
    first.reset();   // GL unbinds it from GL_ARRAY_BUFFER
    ASSERT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), 0);

    const ReuseNames reuse(name);
    coreDataBuffer second;
    // Another target on purpose: this creation binds the name there and leaves the GL_ARRAY_BUFFER
    // binding at zero.
    second.Create(GL_ELEMENT_ARRAY_BUFFER, 4u, "new", CORE_BUFFER_STATIC);
    ASSERT_EQ(second.GetBuffer(), name);

    // A cache that still held the old name for this target would take the bind as redundant, and
    // the binding would stay zero.
    coreDataBuffer::Bind(GL_ARRAY_BUFFER, second.GetBuffer());
    EXPECT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(name));
}

// The resource thread deletes a buffer the main thread's context still has bound and makes a
// new one that gets the same name: the main thread's bind of the new one is issued for real,
// so it reads the new contents, not the old object its context kept alive.
TEST(coreDataBuffer, NameReusedByTheOtherThreadIsBoundForReal)
{
    coreGLTestEngine engine(coreGLTestOptions().Thread(true));
    ASSERT_NE(Core::Graphics->GetResourceContext(), nullptr);
    engine.WaitForResourceThread();

    // Shared with the queued functions, so the buffer and the step counter stay alive for them
    // even if a failed assertion ends the test early.
    auto buffer = std::make_shared<coreDataBuffer>();
    auto step = std::make_shared<std::atomic<int>>(0);
    Core::ResourceManager->AttachFunction([buffer, step] {
        buffer->Create(GL_ARRAY_BUFFER, 4u, "old", CORE_BUFFER_STATIC);
        // Commands of this context must be complete before the other context relies on their
        // result, so the step is stored only after the finish.
        glFinish();
        step->store(1);
        return 0;
    });
    ASSERT_TRUE(engine.FramesUntil([&] { return step->load() == 1; }));
    const std::uint32_t name = buffer->GetBuffer();
    coreDataBuffer::Bind(GL_ARRAY_BUFFER, name);
    ASSERT_EQ(coreReadBuffer(name, GL_ARRAY_BUFFER, 4u), (std::vector<std::uint8_t>{'o', 'l', 'd', 0u}));
    coreDataBuffer::Bind(GL_ARRAY_BUFFER, name);   // the cache holds it now

    // Put in place before the function is queued, so the Create on the resource thread already
    // receives the old name.
    const ReuseNames reuse(name);
    Core::ResourceManager->AttachFunction([buffer, step] {
        // Deleting here unbinds the buffer only in this thread's context. The main context still
        // holds the old object through its own binding.
        buffer->Delete();
        buffer->Create(GL_ELEMENT_ARRAY_BUFFER, 4u, "new", CORE_BUFFER_STATIC);
        glFinish();
        step->store(2);
        return 0;
    });
    ASSERT_TRUE(engine.CountFramesUntil([&] { return step->load() == 2; }));
    ASSERT_EQ(buffer->GetBuffer(), name);

    coreDataBuffer::Bind(GL_ARRAY_BUFFER, buffer->GetBuffer());
    std::vector<std::uint8_t> contents(4u);
    // Reads through the current binding, not by name, so it shows which object the Bind above
    // really attached: "old" if it was skipped, "new" if it was issued.
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 4, contents.data());
    EXPECT_EQ(contents, (std::vector<std::uint8_t>{'n', 'e', 'w', 0u}));

    // Releases the main context's hold, so that the deletion on the resource thread can really
    // free the object.
    coreDataBuffer::Unbind(GL_ARRAY_BUFFER, true);
    Core::ResourceManager->AttachFunction([buffer, step] {
        buffer->Delete();
        step->store(3);
        return 0;
    });
    // Waits for the deletion, so the buffer is already empty when the locals go out of scope.
    ASSERT_TRUE(engine.FramesUntil([&] { return step->load() == 3; }));
}
