// GL buffers: storage modes, the map protocol and the per-thread bind cache.
#include "engine/graphics/coreDataBuffer.h"

#include <cstring>
#include <vector>

#include "engine/graphics/coreGL.h"

namespace
{
// Marks a cache entry whose binding is unknown, so the next bind is issued for real.
constexpr std::uint32_t UNKNOWN_BUFFER = 0xFFFFFFFFu;

// The buffer bound per target in the calling thread's context.
struct BindCache
{
    struct Entry
    {
        std::uint32_t target;
        std::uint32_t buffer;
    };

    // Growth past 16 targets still works but moves the entries, so a reference from Find() must be
    // used before the next call.
    BindCache() { entries.reserve(16u); }

    // A target seen for the first time gets an entry marked unknown, so its first Bind() reaches
    // GL.
    Entry& Find(std::uint32_t target)
    {
        // After a deletion GL may hand out the same name again, and a stale match would then skip
        // a bind that is needed. A changed epoch therefore makes every entry unknown.
        const unsigned epoch = coreGLDeleteEpoch();
        if (epoch != seenEpoch)
        {
            seenEpoch = epoch;
            for (Entry& entry : entries) entry.buffer = UNKNOWN_BUFFER;
        }

        // Repeated use of one target skips the search. The size check covers the empty list, where
        // index 0 does not exist yet.
        if (lastHit < entries.size() && entries[lastHit].target == target) return entries[lastHit];
        for (std::size_t i = 0u; i < entries.size(); ++i)
        {
            if (entries[i].target == target)
            {
                lastHit = i;
                return entries[i];
            }
        }
        entries.push_back({target, UNKNOWN_BUFFER});
        lastHit = entries.size() - 1u;
        return entries.back();
    }

    std::vector<Entry> entries;
    std::size_t lastHit = 0u;
    unsigned seenEpoch = 0u;
};

// Bindings belong to a context, and a context is current in one thread at a time, so threads must
// not share this record.
thread_local BindCache t_cache;

// Persistent mapping applies to the persistent mode, also when it is fenced.
bool IsPersistent(coreBufferStorage storage)
{
    // The low byte holds the mode and the fence flag lies above it: 0x108 & 0xFF is 0x08.
    return (storage & 0xFFu) == CORE_BUFFER_PERSISTENT;
}
}

void coreDataBuffer::Bind(std::uint32_t target, std::uint32_t buffer)
{
    BindCache::Entry& entry = t_cache.Find(target);
    if (entry.buffer == buffer) return;
    entry.buffer = buffer;
    glBindBuffer(target, buffer);
}

void coreDataBuffer::Unbind(std::uint32_t target, bool unbind)
{
    if (unbind) Bind(target, 0u);
    else t_cache.Find(target).buffer = 0u;
}

void coreDataBuffer::Create(std::uint32_t target, std::uint32_t size, const void* data, coreBufferStorage storage)
{
    Delete();

    m_storage = storage;
    m_target = target;
    m_size = size;
    glGenBuffers(1, &m_buffer);

    // A new name may equal one the cache still holds for a deleted buffer: always bind.
    glBindBuffer(target, m_buffer);
    t_cache.Find(target).buffer = m_buffer;

    // Stream buffers keep mutable storage, since glBufferStorage would fix size and flags for the
    // buffer's life.
    if (storage & CORE_BUFFER_STREAM)
    {
        glBufferData(target, size, data, GL_STREAM_DRAW);
    }
    else if (GLEW_ARB_buffer_storage)
    {
        GLbitfield flags = 0u;
        // A static buffer keeps flags at 0, so it cannot be mapped and its contents must come in
        // through data.
        if ((storage & 0xFFu) == CORE_BUFFER_DYNAMIC) flags = GL_MAP_WRITE_BIT;
        else if (IsPersistent(storage)) flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT;

        glBufferStorage(target, size, data, flags);
        // With explicit flushing, writes count only once Unmap() flushes their range. If mapping
        // fails the pointer stays null and Map() maps on each call instead.
        if (storage & CORE_BUFFER_PERSISTENT)
            m_persistent = static_cast<std::uint8_t*>(glMapBufferRange(target, 0, size, flags | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT));
    }
    else
    {
        glBufferData(target, size, data, (storage & CORE_BUFFER_STATIC) ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    }

    if (storage & CORE_BUFFER_FENCED) m_sync = std::make_unique<coreSync>();
}

void coreDataBuffer::Delete()
{
    // Makes a second call harmless: CoreGraphics deletes its rings while the context is current,
    // and their destructors later return here without calling GL.
    if (!m_buffer) return;

    if (m_persistent)
    {
        m_persistent = nullptr;
        if (GLEW_ARB_direct_state_access)
        {
            glUnmapNamedBuffer(m_buffer);
        }
        else
        {
            Bind(m_target, m_buffer);
            glUnmapBuffer(m_target);
        }
        m_mapOffset = m_mapLength = 0u;
    }

    glDeleteBuffers(1, &m_buffer);
    // Must follow the deletion, so that caches drop the freed name before it can be reused.
    coreGLNotifyDelete();

    m_temporary.reset();
    m_sync.reset();
    m_buffer = 0u;
    m_target = 0u;
    m_size = 0u;
    m_storage = CORE_BUFFER_STATIC;
}

void* coreDataBuffer::Map(std::uint32_t offset, std::uint32_t length, std::uint8_t flags)
{
    m_mapOffset = offset;
    m_mapLength = length;

    // Comes before the persistent return because GL does not synchronize writes through a pointer
    // that stays mapped.
    if (m_sync) m_sync->Check(~0ull, 0u);
    if (m_persistent) return m_persistent + offset;

    if (!GLEW_ARB_map_buffer_range)
    {
        // The block starts zeroed, not with the buffer's contents, and Unmap() uploads the whole
        // range, so the caller must fill all of it.
        m_temporary = std::make_unique<std::uint8_t[]>(length);
        return m_temporary.get();
    }
    // The write bit is added here; callers pass only extras, as SendBlock does with
    // GL_MAP_UNSYNCHRONIZED_BIT.
    if (GLEW_ARB_direct_state_access) return glMapNamedBufferRange(m_buffer, offset, length, flags | GL_MAP_WRITE_BIT);

    Bind(m_target, m_buffer);
    return glMapBufferRange(m_target, offset, length, flags | GL_MAP_WRITE_BIT);
}

// The branches must match the path Map() took. A persistent buffer is only flushed and stays
// mapped.
void coreDataBuffer::Unmap(void* pointer)
{
    if (m_persistent)
    {
        if (GLEW_ARB_direct_state_access)
        {
            // Flush offsets count from the start of the mapping, which begins at byte 0, so the
            // buffer offset fits unchanged.
            glFlushMappedNamedBufferRange(m_buffer, m_mapOffset, m_mapLength);
        }
        else
        {
            Bind(m_target, m_buffer);
            glFlushMappedBufferRange(m_target, m_mapOffset, m_mapLength);
        }
    }
    else if (!GLEW_ARB_map_buffer_range)
    {
        Bind(m_target, m_buffer);
        glBufferSubData(m_target, m_mapOffset, m_mapLength, pointer);
        m_temporary.reset();
    }
    else if (GLEW_ARB_direct_state_access)
    {
        glUnmapNamedBuffer(m_buffer);
    }
    else
    {
        Bind(m_target, m_buffer);
        glUnmapBuffer(m_target);
    }

    if (m_sync) m_sync->Create();
    m_mapOffset = m_mapLength = 0u;
}

void coreDataBuffer::Clear(std::uint32_t internalFormat, std::uint32_t format, std::uint32_t type, const void* data)
{
    // Without the extension the old contents remain.
    if (!GLEW_ARB_clear_buffer_object) return;
    if (GLEW_ARB_direct_state_access)
    {
        glClearNamedBufferData(m_buffer, internalFormat, format, type, data);
    }
    else
    {
        Bind(m_target, m_buffer);
        glClearBufferData(m_target, internalFormat, format, type, data);
    }
}

void coreDataBuffer::Invalidate()
{
    // Leaves the contents undefined until they are written again.
    if (GLEW_ARB_invalidate_subdata) glInvalidateBufferData(m_buffer);
}
