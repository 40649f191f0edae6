// The object manager: owner of the unit quad every 2D object and particle is drawn with, and of
// the 2D object frame buffers copy through on contexts without frame-buffer blits.
#pragma once

#include <memory>

#include "engine/foundation/coreResource.h"

class coreModel;
class coreObject2D;

// Main thread only. Both GL-bound objects go with the context (Reset false) and come back
// with it (Reset true).
class coreObjectManager final : public coreResourceRelation
{
public:
    coreObjectManager();
    ~coreObjectManager() override;

    coreObjectManager(const coreObjectManager&) = delete;
    coreObjectManager& operator=(const coreObjectManager&) = delete;

    void Reset(bool init) override;

    // Owned by Core::ObjectManager; none without a manager or while the context is away.
    static coreModel* GetQuadModel();
    // Also none when the context can blit between frame buffers.
    static coreObject2D* GetFallbackObject();

private:
    std::unique_ptr<coreModel> m_quad;
    std::unique_ptr<coreObject2D> m_fallback;
};
