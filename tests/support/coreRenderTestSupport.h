// Helpers of the tests that draw: an engine with graphics and the object manager, test
// programs and models, pixel readback and simulated frames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreModel.h"
#include "engine/graphics/coreProgram.h"
#include "tests/support/coreTestSupport.h"

// Window, graphics, resource manager and object manager; load passes run on the main thread
// (no resource context) and the window is not multisampled, so pixels read back exactly.
// Extra configuration lines go into the "Graphics" section.
coreTestEngine::Options coreRenderOptions(const std::string& graphicsKeys = "");

// Runs load passes until the pointer is usable (or failed); false when a minute passes first.
bool coreLoadUntilUsable(const coreResourcePtrBase& pointer);

// A program of two shaders of tests/data/shaders, registered under the name.
coreResourcePtr<coreProgram> coreTestProgram(const char* name, const char* vertexShader, const char* fragmentShader);

// A model registered under the name (ready at once, it has no file) holding the unit quad of
// 4 vertices at x, y = +-0.5: a triangle strip, or two indexed triangles. Keep the pointer:
// without a file the model cannot come back once its last user has let it go.
coreResourcePtr<coreModel> coreTestQuadModel(const char* name, bool indexed);

struct coreTestPixel
{
    int r, g, b, a;
    bool operator==(const coreTestPixel&) const = default;
};
void PrintTo(const coreTestPixel& pixel, std::ostream* stream);
// The pixel of the bound read frame buffer, from the bottom-left corner.
coreTestPixel coreReadPixel(int x, int y);
// The pixel at an offset in pixels from the window centre, y up.
coreTestPixel coreReadCenterPixel(float x, float y);
// The pixel at clip coordinates (-1 to 1 across the window).
coreTestPixel coreReadClipPixel(float x, float y);
void coreClearWindow(const coreVector4& color);

// One frame of the system interface with the frame time source returning the given time.
void coreRunFrame(float frameTime);
// Runs frames of the given time until the smoothed frame time stops changing (it settles
// within an ulp or two of the value) and returns it; 0 when it does not settle.
float coreSettleFrameTime(float frameTime);
// After coreSettleFrameTime: gives the channel the speed with which its time per frame is the
// smallest float not below the wanted time, runs one frame and returns the channel's time.
float coreSetChannelTime(int channel, float time, float frameTime);

// Sets a frame time source for the length of a scope.
class coreTestFrameTime final
{
public:
    explicit coreTestFrameTime(std::function<float()> source);
    ~coreTestFrameTime();

    coreTestFrameTime(const coreTestFrameTime&) = delete;
    coreTestFrameTime& operator=(const coreTestFrameTime&) = delete;
};

// Makes a folder with the engine's own shaders (data/shaders without the game's global code)
// the current folder for the length of a scope, since the object manager and the widgets open
// them by relative path.
class coreTestDataFolder final
{
public:
    coreTestDataFolder();
    ~coreTestDataFolder();

    coreTestDataFolder(const coreTestDataFolder&) = delete;
    coreTestDataFolder& operator=(const coreTestDataFolder&) = delete;

private:
    coreTestFolder m_folder;
    std::filesystem::path m_previous;
};
