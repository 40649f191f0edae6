// A 2D object that shows one line of text, rendered with a TrueType font into a private texture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/coreLanguage.h"
#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreFont.h"
#include "engine/graphics/coreTexture.h"
#include "engine/objects/coreObject2D.h"

// What the next Render has to redo.
enum coreLabelRefresh : std::uint8_t
{
    CORE_LABEL_REFRESH_SIZE = 0x01u,    // recompute the shown size
    CORE_LABEL_REFRESH_TEXTURE = 0x02u, // render the text into the texture again
    CORE_LABEL_REFRESH_ALL = 0x03u
};

// Main thread only. Changes of text, scale, language or GL context only set refresh flags; the
// next Render does the work, once. With a maximum length the label keeps one texture big enough
// for any text of that length (the reserve) and only uploads into part of it.
class coreLabel : public coreObject2D, public coreResourceRelation, public coreTranslate
{
public:
    // Draws nothing until Construct.
    coreLabel();
    coreLabel(const char* fontName, std::int32_t height, std::uint32_t maxLength);
    ~coreLabel() override;

    coreLabel(const coreLabel&) = delete;
    coreLabel& operator=(const coreLabel&) = delete;

    // The height is in pixels of an 800-pixel-high window; a maximum length of 0 is unlimited.
    // The font is the handle registered under the name (none leaves the label without font).
    void Construct(const char* fontName, std::int32_t height, std::uint32_t maxLength);

    using coreObject2D::Render;
    void Render() override;
    // Does nothing while the text is empty or a resize is pending (Render finishes it).
    void Move() override;
    void Reset(bool init) override;
    void Update() override;

    // False when the text is already shown. Texts are cut to the maximum length in bytes, on
    // a UTF-8 character boundary.
    bool SetText(const char* text);
    bool SetText(const char* text, std::uint32_t length);
    void SetScale(float scale);
    // The text follows the language key from now on (joining the engine's language first when
    // the label has none yet).
    void BindText(const char* key) { BindString(&m_text, key); }
    void UnbindText() { UnbindString(&m_text); }

    const std::string& GetText() const { return m_text; }
    const coreResourcePtr<coreFont>& GetFont() const { return m_font; }
    std::int32_t GetPixelHeight() const { return m_pixelHeight; }
    std::uint32_t GetMaxLength() const { return m_maxLength; }
    float GetScale() const { return m_scale; }
    // The size of the last fully rendered text (with a maximum length: of the reserve text).
    const coreVector2& GetTexturePixelSize() const { return m_texturePixelSize; }
    std::uint8_t GetRefresh() const { return m_refresh; }

    // The bytes of the text kept within the maximum length (0: no limit), without splitting a
    // UTF-8 character.
    static std::size_t CutLength(const char* text, std::size_t length, std::uint32_t maxLength);

private:
    // Renders the text into the private texture; false when the font gives no surface.
    bool Generate(const char* text, bool partial);
    // Keeps the text within the maximum length, whoever wrote it.
    void CutText();
    // The font's surface as RGB rows of the upload's size (the rest black), in a buffer all
    // labels share until the next call; none when SDL cannot convert it.
    static const std::vector<std::uint8_t>* ExpandToRgb(SDL_Surface* glyphs, int width, int height);

    coreResourcePtr<coreFont> m_font;
    std::int32_t m_pixelHeight;
    coreVector2 m_texturePixelSize;
    std::uint32_t m_maxLength;
    std::string m_text;
    float m_scale;
    std::uint8_t m_refresh;

    // The private texture, also held by texture unit 0; given back to the manager on destruction.
    coreResourcePtr<coreTexture> m_texture;
};
