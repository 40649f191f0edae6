// A 2D object with an idle and a busy background and an optional caption label.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/foundation/coreResource.h"
#include "engine/graphics/coreTexture.h"
#include "engine/interface/coreLabel.h"
#include "engine/objects/coreObject2D.h"

// Main thread only. The button does not test the mouse itself: the menu that holds it runs the
// focus test, and the busy background shows while the button is focused.
class coreButton : public coreObject2D
{
public:
    // No textures, no program and no caption: it draws nothing until Construct.
    coreButton();
    coreButton(const char* idle, const char* busy);
    coreButton(const char* idle, const char* busy, const char* fontName, std::int32_t height, std::uint32_t maxLength);
    ~coreButton() override;

    coreButton(const coreButton&) = delete;
    coreButton& operator=(const coreButton&) = delete;

    // Texture names of the two backgrounds; none keeps that background. Unit 0 shows the idle
    // one until the status next changes. Called again to swap the pictures.
    void Construct(const char* idle, const char* busy);
    // The same with a new caption label (height and maximum length as for coreLabel).
    void Construct(const char* idle, const char* busy, const char* fontName, std::int32_t height, std::uint32_t maxLength);

    using coreObject2D::Render;
    // The background, then the caption with the button's alpha.
    void Render() override;
    // Status from the override or the focus; the caption follows a changed placement.
    void Move() override;

    // Owned by the button; none without caption.
    coreLabel* GetCaption() const { return m_caption.get(); }
    // 0 idle, 1 busy.
    std::uint8_t GetStatus() const { return m_status; }
    std::int32_t GetOverride() const { return m_override; }
    // Positive forces busy, negative idle, 0 lets the focus decide.
    void SetOverride(std::int32_t value) { m_override = value; }

private:
    coreResourcePtr<coreTexture> m_idle;
    coreResourcePtr<coreTexture> m_busy;
    std::unique_ptr<coreLabel> m_caption;
    std::uint8_t m_status;
    std::int32_t m_override;
};
