// Tests of the object layer's relations across the engine's reset: told false their GL
// objects go with the old context, told true they come back and draw again in the new one.
// This program defines the application object's hooks, since the reset runs its set-up.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreApp.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/objects/coreBatchList.h"
#include "engine/objects/coreObject2D.h"
#include "engine/objects/coreObject3D.h"
#include "engine/objects/coreObjectManager.h"
#include "engine/objects/coreParticleSystem.h"
#include "tests/support/coreRenderTestSupport.h"

namespace
{
// What the application's set-up does; the reset runs it between the two halves.
std::function<void()> g_setup;
}

void CoreApp::Setup()
{
    if (g_setup) g_setup();
}

void CoreApp::Init()
{
}

void CoreApp::Exit()
{
}

void CoreApp::Move()
{
}

void CoreApp::Render()
{
}

namespace
{
// Loads through frames: on the resource thread when there is one, else on this thread. The
// bound is against a hang: a loaded machine may take seconds to link on the resource thread.
bool LoadThroughFrames(const coreResourcePtrBase& pointer)
{
    return coreRunUntil([&]()
                        { return pointer.IsUsable(); },
                        []()
                        {
                            if (Core::ResourceManager->RunsOnMainThread())
                                Core::ResourceManager->UpdateResources();
                            else
                                Core::System->UpdateTime();
                        },
                        60.0f);
}

// Stops the resource thread, when there is one, while handles are registered: the handle
// table's lock is SDL's spin lock, which ThreadSanitizer cannot see. True when it was stopped.
bool PauseResourceThread()
{
    if (Core::ResourceManager->RunsOnMainThread()) return false;
    Core::ResourceManager->Reset(false);
    return true;
}

// Everything the object layer draws: a 2D object, a batch list of 100 objects and a particle.
struct Scene
{
    const bool paused = PauseResourceThread();
    // The model has no file, so the application builds it again in its set-up.
    coreResourcePtr<coreModel> model = coreTestQuadModel("reset_quad", true);
    coreResourcePtr<coreProgram> flat = coreTestProgram("color_2d_program", "color_2d.vert", "color_2d.frag");
    coreResourcePtr<coreProgram> single = coreTestProgram("object_3d_program", "object_3d.vert", "color_3d.frag");
    coreResourcePtr<coreProgram> instanced = coreTestProgram("instanced_3d_program", "instanced_3d.vert", "color_3d.frag");
    coreObject2D panel;
    std::vector<std::unique_ptr<coreObject3D>> objects;
    coreBatchList list{100u};
    coreParticleSystem particles{4u};

    Scene()
    {
        panel.SetProgram("color_2d_program");
        panel.SetSize(coreVector2(0.1f, 0.1f));
        panel.SetCenter(coreVector2(-0.25f, 0.25f));
        panel.SetColor4(coreVector4(0.0f, 1.0f, 0.0f, 1.0f));

        // A row of red quads along the bottom of the window.
        for (int i = 0; i < 100; ++i)
        {
            auto object = std::make_unique<coreObject3D>();
            object->DefineModel("reset_quad");
            object->SetPosition(coreVector3(-0.99f + 0.0198f * static_cast<float>(i), -0.9f, 0.0f));
            object->SetSize(coreVector3(0.015f, 0.1f, 1.0f));
            object->SetColor4(coreVector4(1.0f, 0.0f, 0.0f, 1.0f));
            list.AddObject(object.get());
            objects.push_back(std::move(object));
        }

        particles.SetProgram("particle_program");
        coreTestProgram("particle_program", "particle.vert", "color_3d.frag");
        coreParticle* particle = particles.CreateParticle(nullptr);
        particle->state.position = coreVector3(0.5f, 0.5f, 0.0f);
        particle->state.scale = 0.1f;
        particle->state.color = coreVector4(0.0f, 0.0f, 1.0f, 1.0f);
        particle->change = coreParticle::State();
        particle->change.color = coreVector4(0.0f, 0.0f, 0.0f, 0.0f);
        if (paused) Core::ResourceManager->Reset(true);
    }

    bool Load()
    {
        return LoadThroughFrames(flat) && LoadThroughFrames(single) && LoadThroughFrames(instanced) && LoadThroughFrames(particles.GetProgram());
    }

    void Draw()
    {
        coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
        panel.Move();
        panel.Render();
        list.MoveAll();
        list.Render(coreInstanceRing::IsSupported() ? instanced : single);
        particles.Render();
    }

    void ExpectDrawn()
    {
        EXPECT_EQ(coreReadClipPixel(-0.5f, 0.5f), (coreTestPixel{0, 255, 0, 255}));
        EXPECT_EQ(coreReadClipPixel(objects[0]->GetPosition().x, -0.9f), (coreTestPixel{255, 0, 0, 255}));
        EXPECT_EQ(coreReadClipPixel(objects[99]->GetPosition().x, -0.9f), (coreTestPixel{255, 0, 0, 255}));
        EXPECT_EQ(coreReadClipPixel(0.5f, 0.5f), (coreTestPixel{0, 0, 255, 255}));
        EXPECT_EQ(coreReadClipPixel(0.0f, 0.0f), (coreTestPixel{0, 0, 0, 255}));
    }
};
}

// With load passes on the main thread, and on the resource thread of a shared context.
class coreObjectReset : public ::testing::TestWithParam<bool>
{
};

TEST_P(coreObjectReset, RelationsDrawAgainAfterTheEngineReset)
{
    const bool resourceContext = GetParam();
    coreTestEngine::Options options = coreRenderOptions();
    options.config = std::string("[Graphics]\nAntiAliasing = 0\nResourceContext = ") + (resourceContext ? "true" : "false") + "\n";
    coreTestEngine engine(options);
    ASSERT_EQ(Core::ResourceManager->RunsOnMainThread(), !resourceContext);
    Core::Application = new CoreApp();

    {
        Scene scene;
        g_setup = []
        { coreTestQuadModel("reset_quad", true); };
        ASSERT_TRUE(scene.Load());
        scene.Draw();
        scene.ExpectDrawn();
        const bool instancing = coreInstanceRing::IsSupported();
        EXPECT_EQ(scene.list.GetInstances().IsValid(), instancing);
        EXPECT_EQ(scene.particles.GetInstances().IsValid(), instancing);
        if (instancing)
        {
            EXPECT_NE(scene.list.GetInstances().GetVertexArray(scene.list.GetInstances().GetIndex()), 0u);
            EXPECT_NE(scene.particles.GetInstances().GetVertexArray(scene.particles.GetInstances().GetIndex()), 0u);
        }

        Core::Reset();

        // Told false and then true: new quad, new instance buffers, no vertex array yet.
        ASSERT_NE(coreObjectManager::GetQuadModel(), nullptr);
        EXPECT_NE(coreObjectManager::GetQuadModel()->GetVertexBuffer(0u), nullptr);
        EXPECT_EQ(scene.list.GetInstances().IsValid(), instancing);
        EXPECT_EQ(scene.particles.GetInstances().IsValid(), instancing);
        for (std::uint8_t k = 0u; k < 3u; ++k)
        {
            EXPECT_EQ(scene.list.GetInstances().GetVertexArray(k), 0u);
            EXPECT_EQ(scene.particles.GetInstances().GetVertexArray(k), 0u);
        }
        EXPECT_NE(scene.model->GetVertexBuffer(0u), nullptr);
        EXPECT_EQ(Core::ResourceManager->RunsOnMainThread(), !resourceContext);

        // The programs were unloaded with the old context and load again.
        ASSERT_TRUE(scene.Load());
        scene.Draw();
        scene.ExpectDrawn();
    }

    g_setup = nullptr;
    delete Core::Application;
    Core::Application = nullptr;
}

INSTANTIATE_TEST_SUITE_P(LoadThread, coreObjectReset, ::testing::Values(false, true), [](const auto& info)
                         { return info.param ? "ResourceThread" : "MainThread"; });
