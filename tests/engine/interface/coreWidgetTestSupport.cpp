// Helpers of the widget tests.
#include "tests/engine/interface/coreWidgetTestSupport.h"

#include <cmath>
#include <cstring>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreLanguage.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreGL.h"
#include "engine/objects/coreObject2D.h"

// Backs the widget tests: the fixture brings up an engine and a font, and free functions imitate
// user input, step frames and read results back from OpenGL. The push functions only queue SDL
// events; a widget can react once BeginFrame has passed them to Core::Input, and EndFrame then
// clears those values and advances the time. A test therefore pushes, begins the frame, moves its
// widgets and ends it, in that order. The helpers reach the engine through the Core globals, so
// the fixture's engine has to exist before they are called.
coreWidgetTest::coreWidgetTest()
    : m_engine(coreRenderOptions())
    , m_font(Core::ResourceManager->Load<coreFont>(TEST_FONT, true, TEST_FONT_PATH))
{
}

void coreWidgetTest::SetUp()
{
    ASSERT_TRUE(coreLoadUntilUsable(m_font));
    // The test command installs the font (scripts/install-deps.sh test).
    ASSERT_EQ(m_font.GetStatus(), CORE_OK) << TEST_FONT_PATH << " did not load: install fonts-dejavu-core";
    // Whatever the X server sent while the window opened is not part of the test.
    BeginFrame();
    // Only the input half of EndFrame runs here, so no frame time passes before the test's own
    // first frame.
    Core::Input->ClearButtons();
}

void coreWidgetTest::LoadUsable(const coreResourcePtrBase& pointer)
{
    ASSERT_TRUE(coreLoadUntilUsable(pointer));
}

float coreWidgetTest::Width()
{
    return Core::System->GetResolution().x;
}

float coreWidgetTest::Height()
{
    return Core::System->GetResolution().y;
}

float coreWidgetTest::Shorter()
{
    return Core::System->GetResolution().Min();
}

void PushMouseTo(float x, float y)
{
    const coreVector2& resolution = Core::System->GetResolution();
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    // SDL counts pixels from the top left with y down, so x is added to the centre and y
    // subtracted: in an 800 by 600 window, (3, 3) becomes (403, 297).
    event.motion.x = static_cast<Sint32>(std::floor(resolution.x * 0.5f + x));
    event.motion.y = static_cast<Sint32>(std::floor(resolution.y * 0.5f - y));
    SDL_PushEvent(&event);
}

void PushMouseButton(bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

void PushKey(int scancode, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Only the scancode is filled in; the key symbol and modifiers stay zero.
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    SDL_PushEvent(&event);
}

void PushText(const char* text)
{
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    // The event starts zeroed and its last byte is never written, so the text stays terminated;
    // longer text is cut.
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1u);
    SDL_PushEvent(&event);
}

void BeginFrame()
{
    Core::System->UpdateEvents();
    Core::Input->UpdateButtons();
}

void EndFrame(float frameTime)
{
    Core::Input->ClearButtons();
    coreRunFrame(frameTime);
}

coreVector2 TextSize(coreFont* font, const char* text, int height)
{
    SDL_Surface* surface = font->CreateText(text, height);
    if (!surface) return coreVector2();
    const coreVector2 size(static_cast<float>(surface->w), static_cast<float>(surface->h));
    // The size has to be read before this, as the caller owns the surface.
    SDL_FreeSurface(surface);
    return size;
}

coreResourcePtr<coreTexture> SolidTexture(const char* name, const coreTestPixel& color)
{
    coreResourcePtr<coreTexture> texture(Core::ResourceManager->Load<coreTexture>(name, false, nullptr));
    const std::uint8_t texel[4] = {static_cast<std::uint8_t>(color.r), static_cast<std::uint8_t>(color.g), static_cast<std::uint8_t>(color.b), 0u};
    texture->Create(1u, 1u, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, false);
    texture->Modify(0u, 0u, 1u, 1u, 3u, texel);
    return texture;
}

coreTestPixel ReadTexel(const coreTexture* texture, int x, int y)
{
    const int width = static_cast<int>(texture->GetResolution().x);
    const int height = static_cast<int>(texture->GetResolution().y);
    // No byte can equal -1, so a read outside the texture matches no real colour.
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1, -1};

    // Rows are packed to whole 4-byte words.
    const int pitch = (width * 3 + 3) / 4 * 4;
    // A width of 5 gives 15 bytes of colour but a pitch of 16; a tightly packed buffer would be
    // too small for what OpenGL writes by default.
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(pitch * height));
    if (GLEW_ARB_direct_state_access)
    {
        glGetTextureImage(texture->GetTexture(), 0, GL_RGB, GL_UNSIGNED_BYTE, static_cast<GLsizei>(texels.size()), texels.data());
    }
    else
    {
        // Through the unit cache, which leaves unit 0 active without direct state access.
        coreTexture::Enable(0u, texture);
        // Reads whatever is bound to the active unit, hence the Enable before it.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    }
    const std::uint8_t* texel = texels.data() + y * pitch + x * 3;
    return {texel[0], texel[1], texel[2], 255};
}

int CountPixelsUnlike(const coreTestPixel& color, float left, float bottom, float right, float top)
{
    const coreVector2& resolution = Core::System->GetResolution();
    // Rounding outwards takes in partly covered pixels: at a width of 800, -1.5 to 1.5 spans
    // columns 398 to 401. OpenGL rows count from the bottom, so y is not flipped as it is for the
    // mouse.
    const int x0 = static_cast<int>(std::floor(resolution.x * 0.5f + left));
    const int y0 = static_cast<int>(std::floor(resolution.y * 0.5f + bottom));
    const int x1 = static_cast<int>(std::ceil(resolution.x * 0.5f + right));
    const int y1 = static_cast<int>(std::ceil(resolution.y * 0.5f + top));
    if (x1 <= x0 || y1 <= y0) return 0;

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>((x1 - x0) * (y1 - y0) * 4));
    glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int count = 0;
    for (std::size_t i = 0u; i < pixels.size(); i += 4u)
    {
        const coreTestPixel pixel = {pixels[i], pixels[i + 1u], pixels[i + 2u], pixels[i + 3u]};
        // Alpha is left out of the comparison.
        if (pixel.r != color.r || pixel.g != color.g || pixel.b != color.b) ++count;
    }
    return count;
}

coreScreenBox ScreenBox(const coreObject2D& object)
{
    const coreMatrix3& matrix = object.GetScreenMatrix();
    // The diagonal holds the full size only while the object is not rotated; fabs keeps mirrored
    // objects' extents positive.
    return {matrix.m[2][0], matrix.m[2][1], 0.5f * std::fabs(matrix.m[0][0]), 0.5f * std::fabs(matrix.m[1][1])};
}

coreTestLanguage::coreTestLanguage(const std::string& path)
{
    // The previous pointer is neither kept nor restored, so these scopes must not nest.
    Core::Language = new coreLanguage(path.c_str());
}

coreTestLanguage::~coreTestLanguage()
{
    delete Core::Language;
    Core::Language = nullptr;
}

coreLanguage* coreTestLanguage::Get() const
{
    return Core::Language;
}
