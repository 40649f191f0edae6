// Tests of labels: the pixel height and shown size for the window's height, the texture made
// from the font's surface, the reserve of labels with a maximum length, lazy regeneration, the
// font's loading, the GL context's loss and return, and texts bound to a language. The window
// is the virtual X server's screen, so these tests also run on 600- and 800-high screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreLanguage.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreGL.h"
#include "engine/interface/coreLabel.h"
#include "tests/engine/interface/coreWidgetTestSupport.h"

namespace
{
using coreLabelTest = coreWidgetTest;

// The width a texture row gets: the text's width rounded up to a multiple of 4.
float RoundedWidth(float width)
{
    return static_cast<float>((static_cast<int>(width) + 3) / 4 * 4);
}

// The shown size of a texture pixel size, as the label's formula gives it in float.
coreVector2 ShownSize(const coreVector2& pixels, const coreVector2& texSize, float scale)
{
    const float height = Core::System->GetResolution().y;
    return coreVector2(pixels.x * texSize.x * scale / height * 1.0526316f, pixels.y * texSize.y * scale / height * 1.0526316f);
}

// A texel colour a text never has: text textures are grey.
const coreTestPixel MARKER = {12, 200, 34, 255};
void PaintMarker(coreTexture* texture)
{
    const std::uint8_t texel[4] = {static_cast<std::uint8_t>(MARKER.r), static_cast<std::uint8_t>(MARKER.g), static_cast<std::uint8_t>(MARKER.b), 0u};
    texture->Modify(0u, 0u, 1u, 1u, 3u, texel);
}
}

// Rows where a double product with the float 0.95 would truncate one pixel lower (20 at 800 is
// 19 in float, 18.99999976 in double) and plain rounding rows, for each screen the tests run on.
TEST_F(coreLabelTest, PixelHeightInSinglePrecision)
{
    const struct
    {
        float windowHeight;
        std::int32_t height;
        std::int32_t pixelHeight;
    } cases[] = {
        {600.0f, 40, 28},
        {600.0f, 80, 57},
        {600.0f, 29, 20},
        {600.0f, 1, 0},
        {768.0f, 40, 36},
        {768.0f, 20, 18},
        {768.0f, 45, 41},
        {768.0f, 100, 91},
        {800.0f, 20, 19},
        {800.0f, 40, 38},
        {800.0f, 60, 57},
        {800.0f, 80, 76},
        {800.0f, 100, 95},
        {800.0f, 29, 27},
    };

    int checked = 0;
    for (const auto& row : cases)
    {
        if (row.windowHeight != Height()) continue;
        SCOPED_TRACE(row.height);
        coreLabel label(TEST_FONT, row.height, 0u);
        EXPECT_EQ(label.GetPixelHeight(), row.pixelHeight);
        ++checked;
    }
    if (!checked) GTEST_SKIP() << "no rows for a window " << Height() << " pixels high";
}

TEST_F(coreLabelTest, FullTextureFromTheFontSurface)
{
    const char* texts[] = {"A", "Vellunor", "START GAME", "gjy", "W W"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        coreLabel label(TEST_FONT, 40, 0u);
        EXPECT_TRUE(label.SetText(text));
        EXPECT_EQ(label.GetRefresh(), CORE_LABEL_REFRESH_ALL);
        label.Render();
        EXPECT_EQ(label.GetRefresh(), 0u);

        const coreVector2 surface = TextSize(m_font.Get(), text, label.GetPixelHeight());
        ASSERT_GT(surface.x, 0.0f);
        EXPECT_EQ(label.GetTexturePixelSize(), surface);

        const coreTexture* texture = label.GetTexture(0u).Get();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetResolution(), coreVector2(RoundedWidth(surface.x), surface.y));
        EXPECT_EQ(texture->GetInternalFormat(), static_cast<std::uint32_t>(GL_RGB8));
        EXPECT_EQ(texture->GetLevels(), 1u);
        EXPECT_EQ(label.GetTexSize(), coreVector2(1.0f, 1.0f));
        EXPECT_EQ(label.GetSize(), ShownSize(surface, coreVector2(1.0f, 1.0f), 1.0f));
    }
}

// Every uploaded texel is the font's surface as SDL's blit writes it into RGB, and black in the
// padding columns: score, time and combo texts one after another, capitals and descenders, and
// kerned pairs, in a label without and one with a maximum length (whose later texts fill only
// the top-left part of the reserve).
TEST_F(coreLabelTest, TexelsAreTheFontSurfaceAsSdlBlitsItToRgb)
{
    const char* texts[] = {"000000", "000010", "000123", "999.", "x1.5", "x10.0", "COMBO", "AVATAR", "To", "gjy W", "1"};
    for (const std::uint32_t maxLength : {0u, 8u})
    {
        SCOPED_TRACE(maxLength);
        coreLabel label(TEST_FONT, 67, maxLength);
        for (const char* text : texts)
        {
            SCOPED_TRACE(text);
            ASSERT_TRUE(label.SetText(text));
            label.Render();

            SDL_Surface* glyphs = m_font->CreateText(text, label.GetPixelHeight());
            ASSERT_NE(glyphs, nullptr);
            SDL_Surface* expected = SDL_CreateRGBSurfaceWithFormat(0u, glyphs->w, glyphs->h, 24, SDL_PIXELFORMAT_RGB24);
            ASSERT_NE(expected, nullptr);
            SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_NONE);
            ASSERT_EQ(SDL_BlitSurface(glyphs, nullptr, expected, nullptr), 0);

            const coreTexture* texture = label.GetTexture(0u).Get();
            const int width = static_cast<int>(texture->GetResolution().x);
            const int height = static_cast<int>(texture->GetResolution().y);
            std::vector<std::uint8_t> texels(static_cast<std::size_t>((width * 3 + 3) / 4 * 4 * height));
            coreTexture::Enable(0u, texture);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());

            // The upload covers the text's width rounded up to whole 4-byte rows.
            const int columns = std::min(static_cast<int>(RoundedWidth(static_cast<float>(glyphs->w))), width);
            int unlike = 0;
            for (int y = 0; y < std::min(glyphs->h, height); ++y)
            {
                for (int x = 0; x < columns; ++x)
                {
                    const std::uint8_t* texel = texels.data() + y * ((width * 3 + 3) / 4 * 4) + x * 3;
                    const std::uint8_t* pixel = static_cast<const std::uint8_t*>(expected->pixels) + y * expected->pitch + x * 3;
                    const bool inText = x < glyphs->w;
                    for (int c = 0; c < 3; ++c)
                    {
                        if (texel[c] != (inText ? pixel[c] : 0u)) ++unlike;
                    }
                }
            }
            EXPECT_EQ(unlike, 0);
            SDL_FreeSurface(expected);
            SDL_FreeSurface(glyphs);
        }
    }
}

// The reserve is "W" times the maximum length plus "gjy"; texts only use its top-left part.
TEST_F(coreLabelTest, ReserveTextureOfLabelsWithMaximumLength)
{
    coreLabel label(TEST_FONT, 40, 5u);
    const coreVector2 reserve = TextSize(m_font.Get(), "WWWWWgjy", label.GetPixelHeight());

    const char* texts[] = {"AB", "W", "ABCDE", "jjj"};
    std::uint32_t name = 0u;
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        label.SetText(text);
        label.Render();

        const coreTexture* texture = label.GetTexture(0u).Get();
        EXPECT_EQ(label.GetTexturePixelSize(), reserve);
        EXPECT_EQ(texture->GetResolution(), coreVector2(RoundedWidth(reserve.x), reserve.y));
        // One texture for every text: no reallocation.
        if (name)
        {
            EXPECT_EQ(texture->GetTexture(), name);
        }
        name = texture->GetTexture();

        const coreVector2 surface = TextSize(m_font.Get(), text, label.GetPixelHeight());
        const coreVector2 used((surface.x - 1.0f) / reserve.x, surface.y / reserve.y);
        EXPECT_EQ(label.GetTexSize(), used);
        EXPECT_EQ(label.GetSize(), ShownSize(reserve, used, 1.0f));
    }
}

// Characters wider than "W" make a long text wider than its reserve ("@" is a little wider
// than "W" in this font, so 200 of them outgrow the reserve's "gjy"): the upload is cut at the
// texture's edge, and the label shows the whole reserve at most.
TEST_F(coreLabelTest, TextWiderThanTheReserveStaysInsideTheTexture)
{
    const std::string text(200u, '@');
    coreLabel label(TEST_FONT, 40, 200u);
    const coreVector2 reserve = TextSize(m_font.Get(), (std::string(200u, 'W') + "gjy").c_str(), label.GetPixelHeight());
    ASSERT_GT(TextSize(m_font.Get(), text.c_str(), label.GetPixelHeight()).x, reserve.x);

    ASSERT_TRUE(label.SetText(text.c_str()));
    label.Render();
    EXPECT_EQ(label.GetTexturePixelSize(), reserve);
    EXPECT_EQ(label.GetTexture(0u)->GetResolution(), coreVector2(RoundedWidth(reserve.x), reserve.y));
    EXPECT_EQ(label.GetTexSize(), coreVector2((reserve.x - 1.0f) / reserve.x, 1.0f));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The font gives no surface for a text of zero width (a zero-width space): the label shows no
// text, not the one before, and tries again only after the next change.
TEST_F(coreLabelTest, TextTheFontGivesNoSurfaceForShowsNothing)
{
    const char* zeroWidth = "\xE2\x80\x8B";
    ASSERT_EQ(TextSize(m_font.Get(), zeroWidth, 36), coreVector2());
    for (const std::uint32_t maxLength : {0u, 8u})
    {
        SCOPED_TRACE(maxLength);
        coreLabel label(TEST_FONT, 40, maxLength);
        label.SetText("Before");
        label.Render();
        ASSERT_NE(label.GetSize(), coreVector2());

        label.SetText(zeroWidth);
        label.Render();
        EXPECT_EQ(label.GetRefresh(), 0u);
        EXPECT_EQ(label.GetTexturePixelSize(), coreVector2());
        EXPECT_EQ(label.GetSize(), coreVector2());
        label.SetScale(2.0f);
        label.Render();
        EXPECT_EQ(label.GetSize(), coreVector2());

        label.SetText("After");
        label.Render();
        EXPECT_EQ(label.GetSize().y, ShownSize(TextSize(m_font.Get(), "After", label.GetPixelHeight()), coreVector2(1.0f, 1.0f), 2.0f).y);
    }
}

TEST_F(coreLabelTest, SetTextCutsToTheMaximumLength)
{
    const struct
    {
        const char* name;
        std::uint32_t maxLength;
        const char* before;
        const char* text;
        std::int32_t length; // -1: the C-string form
        const char* stored;
        bool changed;
    } cases[] = {
        {"cut to five", 5u, "", "ABCDEFG", -1, "ABCDE", true},
        {"short text whole", 5u, "ABCDE", "AB", -1, "AB", true},
        {"same text twice", 5u, "AB", "AB", -1, "AB", false},
        {"a longer text cut to the shown one", 5u, "ABCDE", "ABCDEFGH", -1, "ABCDE", false},
        {"length form cuts to the maximum", 3u, "", "ABCDEF", 6, "ABC", true},
        {"length form takes only its bytes", 0u, "", "ABCDEF", 4, "ABCD", true},
        {"length form, same bytes", 0u, "ABCD", "ABCDEF", 4, "ABCD", false},
        {"no limit", 0u, "", "ABCDEFGHIJKLMNOP", -1, "ABCDEFGHIJKLMNOP", true},
        {"empty text", 0u, "AB", "", -1, "", true},
        {"none is the empty text", 0u, "", nullptr, -1, "", false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreLabel label(TEST_FONT, 30, row.maxLength);
        label.SetText(row.before);
        label.Render();
        const std::uint8_t refresh = label.GetText().empty() ? std::uint8_t(CORE_LABEL_REFRESH_ALL) : std::uint8_t(0u);
        ASSERT_EQ(label.GetRefresh(), refresh);

        const bool changed = row.length < 0 ? label.SetText(row.text) : label.SetText(row.text, static_cast<std::uint32_t>(row.length));
        EXPECT_EQ(changed, row.changed);
        EXPECT_EQ(label.GetText(), row.stored);
        EXPECT_EQ(label.GetRefresh(), row.changed ? std::uint8_t(CORE_LABEL_REFRESH_ALL) : refresh);
    }
}

// A marker painted into the texture after a Render shows whether the next Render rendered the
// text again: the same text and a new scale keep it, a new text overwrites it.
TEST_F(coreLabelTest, RegeneratesOnlyWhenTheTextChanges)
{
    for (const std::uint32_t maxLength : {0u, 16u})
    {
        SCOPED_TRACE(maxLength);
        coreLabel label(TEST_FONT, 40, maxLength);
        ASSERT_TRUE(label.SetText("Menu"));
        label.Render();
        coreTexture* texture = label.GetTexture(0u).Get();
        const coreVector2 size = label.GetSize();
        PaintMarker(texture);
        ASSERT_EQ(ReadTexel(texture, 0, 0), MARKER);

        EXPECT_FALSE(label.SetText("Menu"));
        label.Render();
        EXPECT_EQ(ReadTexel(texture, 0, 0), MARKER);

        // Only the size: twice as large, from the same texture.
        label.SetScale(2.0f);
        EXPECT_EQ(label.GetRefresh(), CORE_LABEL_REFRESH_SIZE);
        label.Render();
        EXPECT_EQ(ReadTexel(texture, 0, 0), MARKER);
        EXPECT_EQ(label.GetSize(), size * 2.0f);
        label.SetScale(2.0f);
        EXPECT_EQ(label.GetRefresh(), 0u);

        EXPECT_TRUE(label.SetText("Menu!"));
        label.Render();
        const coreTestPixel texel = ReadTexel(texture, 0, 0);
        EXPECT_NE(texel, MARKER);
        EXPECT_TRUE(texel.r == texel.g && texel.g == texel.b) << "grey text texel";
    }
}

TEST_F(coreLabelTest, DrawsItsTextInItsColour)
{
    coreLabel label(TEST_FONT, 60, 0u);
    LoadUsable(label.GetProgram());
    label.SetColor4(coreVector4(1.0f, 0.0f, 0.0f, 1.0f));
    label.SetText("HHHH");
    label.Render();

    const coreTestPixel blue = {0, 0, 255, 255};
    coreClearWindow(coreVector4(0.0f, 0.0f, 1.0f, 1.0f));
    label.Render();
    const coreScreenBox box = ScreenBox(label);
    EXPECT_GT(box.halfWidth, 10.0f);

    // Red strokes inside the box, blended edges, and the blue background untouched around it.
    EXPECT_GT(CountPixelsUnlike(blue, box.x - box.halfWidth, box.y - box.halfHeight, box.x + box.halfWidth, box.y + box.halfHeight), 0);
    EXPECT_EQ(CountPixelsUnlike(blue, box.x - box.halfWidth - 40.0f, box.y + box.halfHeight + 1.0f, box.x + box.halfWidth + 40.0f, box.y + box.halfHeight + 20.0f), 0);
    EXPECT_EQ(CountPixelsUnlike(blue, box.x + box.halfWidth + 1.0f, box.y - box.halfHeight, box.x + box.halfWidth + 20.0f, box.y + box.halfHeight), 0);

    // The middle of the first "H"'s left stem is covered fully: pure red.
    bool red = false;
    for (float x = box.x - box.halfWidth; x < box.x - box.halfWidth * 0.5f && !red; x += 1.0f)
        red = coreReadCenterPixel(x, box.y) == coreTestPixel{255, 0, 0, 255};
    EXPECT_TRUE(red);

    // Transparent: the background shows through.
    label.SetAlpha(0.0f);
    coreClearWindow(coreVector4(0.0f, 0.0f, 1.0f, 1.0f));
    label.Render();
    EXPECT_EQ(CountPixelsUnlike(blue, box.x - box.halfWidth, box.y - box.halfHeight, box.x + box.halfWidth, box.y + box.halfHeight), 0);
}

TEST_F(coreLabelTest, DrawsNothingForAnEmptyTextAndDoesNotMove)
{
    coreLabel label(TEST_FONT, 60, 0u);
    LoadUsable(label.GetProgram());
    label.SetText("HHHH");
    label.Render();
    const coreScreenBox box = ScreenBox(label);
    const coreTestPixel black = {0, 0, 0, 255};

    EXPECT_TRUE(label.SetText(""));
    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    label.Render();
    EXPECT_EQ(CountPixelsUnlike(black, box.x - box.halfWidth, box.y - box.halfHeight, box.x + box.halfWidth, box.y + box.halfHeight), 0);
    EXPECT_EQ(label.GetRefresh(), CORE_LABEL_REFRESH_ALL);

    const coreMatrix3 before = label.GetScreenMatrix();
    label.SetPosition(coreVector2(0.2f, 0.1f));
    label.Move();
    EXPECT_EQ(label.GetScreenMatrix(), before);
    EXPECT_EQ(label.GetUpdate(), CORE_OBJECT_UPDATE_TRANSFORM);

    // With a text it moves again, once its size is known.
    label.SetText("H");
    label.Move();
    EXPECT_EQ(label.GetScreenMatrix(), before);
    label.Render();
    EXPECT_NE(label.GetScreenMatrix(), before);
    EXPECT_EQ(label.GetUpdate(), 0u);
}

// Render resizes and moves the label at once; a placement set before it shows in that frame.
TEST_F(coreLabelTest, RenderMovesTheResizedLabel)
{
    coreLabel label(TEST_FONT, 40, 0u);
    label.SetText("Options");
    label.SetCenter(coreVector2(-0.5f, 0.0f));
    label.SetAlignment(coreVector2(1.0f, 0.0f));
    label.Render();
    const coreScreenBox box = ScreenBox(label);
    EXPECT_FLOAT_EQ(box.x - box.halfWidth, -0.5f * Width());
    EXPECT_FLOAT_EQ(2.0f * box.halfHeight, label.GetSize().y * Shorter());
    EXPECT_EQ(label.GetUpdate(), 0u);
}

TEST_F(coreLabelTest, NothingIsRenderedWithoutAUsableFont)
{
    // Registered, but no load pass has run yet.
    Core::ResourceManager->Load<coreFont>("later.ttf", true, TEST_FONT_PATH);
    const struct
    {
        const char* name;
        const char* font;
        bool loadsLater;
    } cases[] = {
        {"font still loading", "later.ttf", true},
        {"font nobody registered", "nobody_registered_this.ttf", false},
        {"no font", nullptr, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreLabel label(row.font, 40, 8u);
        label.SetText("Waiting");
        label.Render();
        EXPECT_EQ(label.GetRefresh(), CORE_LABEL_REFRESH_ALL);
        EXPECT_EQ(label.GetTexturePixelSize(), coreVector2());
        EXPECT_EQ(label.GetSize(), coreVector2());

        Core::ResourceManager->UpdateResources();
        if (row.loadsLater) LoadUsable(label.GetFont());
        label.Render();
        EXPECT_EQ(label.GetRefresh(), row.loadsLater ? std::uint8_t(0u) : std::uint8_t(CORE_LABEL_REFRESH_ALL));
        EXPECT_EQ(label.GetTexturePixelSize() != coreVector2(), row.loadsLater);
    }

    // A label made with the default constructor draws nothing and survives every call.
    coreLabel empty;
    empty.SetText("Nothing");
    empty.SetScale(2.0f);
    empty.Move();
    empty.Render();
    empty.Reset(false);
    empty.Reset(true);
    EXPECT_EQ(empty.GetSize(), coreVector2());
}

// The resource manager's reset stands for the loss and return of the GL context.
TEST_F(coreLabelTest, ContextLossAndReturnRebuildTheTexture)
{
    coreLabel partial(TEST_FONT, 40, 6u);
    coreLabel full(TEST_FONT, 40, 0u);
    partial.SetText("AB");
    full.SetText("Full text");
    partial.Render();
    full.Render();
    const coreVector2 reserve = partial.GetTexturePixelSize();
    const coreVector2 used = partial.GetTexSize();
    const coreVector2 fullPixels = full.GetTexturePixelSize();

    Core::ResourceManager->Reset(false);
    EXPECT_EQ(partial.GetTexture(0u)->GetTexture(), 0u);
    EXPECT_EQ(full.GetTexture(0u)->GetTexture(), 0u);

    Core::ResourceManager->Reset(true);
    for (coreLabel* label : {&partial, &full})
    {
        EXPECT_EQ(label->GetTexturePixelSize(), coreVector2());
        EXPECT_EQ(label->GetRefresh(), CORE_LABEL_REFRESH_ALL);
    }

    // While the font loads again nothing happens; then the reserve comes first.
    partial.Render();
    EXPECT_EQ(partial.GetRefresh(), CORE_LABEL_REFRESH_ALL);
    LoadUsable(m_font);
    partial.Render();
    full.Render();
    EXPECT_EQ(partial.GetTexturePixelSize(), reserve);
    EXPECT_EQ(partial.GetTexture(0u)->GetResolution(), coreVector2(RoundedWidth(reserve.x), reserve.y));
    EXPECT_EQ(partial.GetTexSize(), used);
    EXPECT_EQ(full.GetTexturePixelSize(), fullPixels);
    EXPECT_NE(full.GetTexture(0u)->GetTexture(), 0u);
}

TEST_F(coreLabelTest, BoundTextFollowsTheLanguage)
{
    coreWriteText(m_engine / "first.lng", "$TITLE = Hello\n$START = Go\n");
    coreWriteText(m_engine / "second.lng", "$TITLE = Hallo Welt\n");
    coreTestLanguage language(m_engine / "first.lng");

    coreLabel label(TEST_FONT, 40, 0u);
    coreLabel cut(TEST_FONT, 40, 5u);
    coreLabel unknown(TEST_FONT, 40, 0u);
    label.BindText("TITLE");
    cut.BindText("TITLE");
    unknown.BindText("MISSING");
    EXPECT_EQ(label.GetLanguage(), language.Get());
    EXPECT_EQ(label.GetText(), "Hello");
    EXPECT_EQ(unknown.GetText(), "MISSING");

    for (coreLabel* each : {&label, &cut, &unknown}) each->Render();
    EXPECT_EQ(label.GetTexturePixelSize(), TextSize(m_font.Get(), "Hello", label.GetPixelHeight()));

    ASSERT_EQ(language.Get()->Load((m_engine / "second.lng").c_str()), CORE_OK);
    EXPECT_EQ(label.GetText(), "Hallo Welt");
    EXPECT_EQ(label.GetRefresh(), CORE_LABEL_REFRESH_ALL);
    // A bound text is cut to the maximum length like a set one.
    EXPECT_EQ(cut.GetText(), "Hallo");
    label.Render();
    EXPECT_EQ(label.GetTexturePixelSize(), TextSize(m_font.Get(), "Hallo Welt", label.GetPixelHeight()));

    // Unbound, the text stays as it is through the next load.
    label.UnbindText();
    ASSERT_EQ(language.Get()->Load((m_engine / "first.lng").c_str()), CORE_OK);
    EXPECT_EQ(label.GetText(), "Hallo Welt");
    EXPECT_EQ(cut.GetText(), "Hello");
}

TEST_F(coreLabelTest, LanguageDestroyedBeforeItsLabels)
{
    coreWriteText(m_engine / "first.lng", "$TITLE = Hello\n");
    auto label = std::make_unique<coreLabel>(TEST_FONT, 40, 0u);
    {
        coreTestLanguage language(m_engine / "first.lng");
        label->BindText("TITLE");
        EXPECT_EQ(label->GetText(), "Hello");
    }
    EXPECT_EQ(label->GetLanguage(), nullptr);
    label->Render();
    label.reset();
}
