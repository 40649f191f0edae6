// Helpers of the widget tests: an engine with a window, the engine's shaders and a font, input
// events through SDL's queue, frames with simulated frame times, and texture and pixel reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreFont.h"
#include "engine/graphics/coreTexture.h"
#include "tests/support/coreRenderTestSupport.h"

class coreLanguage;
class coreObject2D;

// Registered under this name by every widget test.
constexpr const char* TEST_FONT = "DejaVuSans.ttf";
constexpr const char* TEST_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The window and engine of one test, the engine's own shaders as the current folder, and the
// test font loaded.
class coreWidgetTest : public testing::Test
{
protected:
    coreWidgetTest();
    void SetUp() override;

    // Load passes until the pointer is usable; fails the test otherwise.
    static void LoadUsable(const coreResourcePtrBase& pointer);

    // The window's width, height and shorter side in pixels.
    static float Width();
    static float Height();
    static float Shorter();

    coreTestDataFolder m_data;
    coreTestEngine m_engine;
    coreResourcePtr<coreFont> m_font;
};

// Events go through SDL's queue, which drops text input while SDL's text input is off.
void PushMouseTo(float x, float y); // pixels from the window centre, y up
void PushMouseButton(bool down);    // the left button
void PushKey(int scancode, bool down);
void PushText(const char* text);

// One frame as the main loop runs it: events and input before the widgets move, the input's
// per-frame values cleared and the frame time advanced after.
void BeginFrame();
void EndFrame(float frameTime);

// The surface size of a text as the font renders it.
coreVector2 TextSize(coreFont* font, const char* text, int height);
// A texture of one colour registered under a name, ready at once (it has no file and is not
// automatic). Keep the pointer: its last reference unloads it.
coreResourcePtr<coreTexture> SolidTexture(const char* name, const coreTestPixel& color);
// The texel (red, green, blue) of a texture at (x, y), counted from its first row.
coreTestPixel ReadTexel(const coreTexture* texture, int x, int y);
// The number of pixels in a box (pixels from the window centre, y up) that differ from a colour.
int CountPixelsUnlike(const coreTestPixel& color, float left, float bottom, float right, float top);
// The centre of a 2D object and its half extents on the screen, in pixels from the window centre.
struct coreScreenBox
{
    float x, y, halfWidth, halfHeight;
};
coreScreenBox ScreenBox(const coreObject2D& object);

// Makes Core::Language a language read from a file for the length of a scope.
class coreTestLanguage final
{
public:
    explicit coreTestLanguage(const std::string& path);
    ~coreTestLanguage();

    coreTestLanguage(const coreTestLanguage&) = delete;
    coreTestLanguage& operator=(const coreTestLanguage&) = delete;

    coreLanguage* Get() const;
};
