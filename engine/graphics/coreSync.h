// One GPU fence.
#pragma once

#include <cstdint>

#include "engine/foundation/coreStatus.h"

typedef struct __GLsync* GLsync;

// Waits never block for longer than this, so a lost fence cannot hang a thread.
constexpr std::uint64_t CORE_SYNC_WAIT_LIMIT = 2000000000u;   // nanoseconds

class coreSync final
{
public:
    coreSync() = default;
    ~coreSync() { Delete(); }

    coreSync(const coreSync&) = delete;
    coreSync& operator=(const coreSync&) = delete;

    // A new fence behind the queued commands; false (after a flush) without fence support, and
    // false with the old fence kept when one is pending.
    bool Create();
    void Delete();
    // CORE_PENDING while the fence is not signalled within the timeout (it stays); CORE_OK once
    // it is (it is gone); CORE_BAD_STATE without a fence. The wait is bounded by the limit above.
    coreStatus Check(std::uint64_t timeout, std::uint8_t flags);

    bool IsPending() const { return m_sync != nullptr; }

private:
    GLsync m_sync = nullptr;
};
