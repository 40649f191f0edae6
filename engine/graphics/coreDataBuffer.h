// A GL buffer object with a storage mode and a write-only map protocol.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/graphics/coreSync.h"

using coreBufferStorage = std::uint16_t;
enum : coreBufferStorage
{
    CORE_BUFFER_STATIC = 0x01u,      // given at creation, never changed
    CORE_BUFFER_DYNAMIC = 0x02u,     // rewritten now and then through map and unmap
    CORE_BUFFER_STREAM = 0x04u,      // replaced for every use
    CORE_BUFFER_PERSISTENT = 0x08u,  // mapped for its whole life where storage allows
    CORE_BUFFER_FENCED = 0x100u      // every unmap sets a fence, every map waits for it
};

class coreDataBuffer
{
public:
    coreDataBuffer() = default;
    ~coreDataBuffer() { Delete(); }

    coreDataBuffer(const coreDataBuffer&) = delete;
    coreDataBuffer& operator=(const coreDataBuffer&) = delete;

    // Deletes an existing buffer first.
    void Create(std::uint32_t target, std::uint32_t size, const void* data, coreBufferStorage storage);
    void Delete();

    // A write pointer to the range, valid until Unmap; a fenced buffer first waits (bounded)
    // until the GPU has passed its last unmap.
    void* Map(std::uint32_t offset, std::uint32_t length, std::uint8_t flags);
    void Unmap(void* pointer);

    void Clear(std::uint32_t internalFormat, std::uint32_t format, std::uint32_t type, const void* data);
    void Invalidate();

    // Binds through the calling thread's cache of the buffer bound per target.
    static void Bind(std::uint32_t target, std::uint32_t buffer);
    // With unbind, binds 0; without, only tells the cache that GL changed the binding itself.
    static void Unbind(std::uint32_t target, bool unbind);

    std::uint32_t GetBuffer() const { return m_buffer; }
    coreBufferStorage GetStorage() const { return m_storage; }
    std::uint32_t GetTarget() const { return m_target; }
    std::uint32_t GetSize() const { return m_size; }
    bool IsValid() const { return m_buffer != 0u; }

private:
    std::uint32_t m_buffer = 0u;
    coreBufferStorage m_storage = CORE_BUFFER_STATIC;
    std::uint32_t m_target = 0u;
    std::uint32_t m_size = 0u;
    std::uint8_t* m_persistent = nullptr;
    std::uint32_t m_mapOffset = 0u;
    std::uint32_t m_mapLength = 0u;
    std::unique_ptr<std::uint8_t[]> m_temporary;   // the map block without map-buffer-range
    std::unique_ptr<coreSync> m_sync;
};
