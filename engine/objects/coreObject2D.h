// A textured screen quad placed in units of the shorter window side: the base of every widget
// and of the game's 2D overlays.
#pragma once

#include <cstdint>

#include "engine/foundation/CoreInput.h"
#include "engine/foundation/coreMatrix.h"
#include "engine/foundation/coreVector.h"
#include "engine/objects/coreObject.h"

class coreObject2D : public coreObject
{
public:
    coreObject2D();
    virtual ~coreObject2D() = default;

    coreObject2D(const coreObject2D&) = default;
    coreObject2D& operator=(const coreObject2D&) = default;

    // Draws the object manager's unit quad through the screen matrix of the last Move; nothing
    // while the render bit is off, the program is not usable or there is no quad.
    virtual void Render(const coreResourcePtr<coreProgram>& program);
    virtual void Render() { Render(m_program); }
    // Rebuilds the screen matrix when the placement changed and the move bit is set.
    virtual void Move();

    // Each marks CORE_OBJECT_UPDATE_TRANSFORM only when the value really changes.
    void SetPosition(const coreVector2& position);
    void SetSize(const coreVector2& size);
    // (0, 1) leaves the quad unrotated, (1, 0) turns it a quarter turn counter-clockwise.
    void SetDirection(const coreVector2& direction);
    // A fraction of the window from its centre, y up: (-0.5, 0.5) is the top-left corner.
    void SetCenter(const coreVector2& center);
    // Half the size per axis: (1, 0) puts the left edge on the anchor point.
    void SetAlignment(const coreVector2& alignment);
    // Covers the whole window.
    void FitToScreen();

    // The focus box is the drawn box (of the last Move) times the focus scale; only the
    // diagonal of the screen matrix counts, so a quad turned a quarter turn is never focused.
    void CheckFocus();
    // True when focused and the mouse button (SDL numbering, 1 = left) has the flag set.
    bool IsClicked(std::uint8_t button, coreInputFlag kind) const;

    const coreVector2& GetPosition() const { return m_position; }
    const coreVector2& GetSize() const { return m_size; }
    const coreVector2& GetDirection() const { return m_direction; }
    const coreVector2& GetCenter() const { return m_center; }
    const coreVector2& GetAlignment() const { return m_alignment; }
    const coreMatrix3& GetRotation() const { return m_rotation; }
    const coreMatrix3& GetScreenMatrix() const { return m_screenMatrix; }
    bool IsFocused() const { return m_focused; }
    float GetFocusScale() const { return m_focusScale; }

    // Menus and switch boxes clear the flag; the game sets it to keep a button highlighted.
    void SetFocused(bool focused) { m_focused = focused; }
    // 0 makes the object unfocusable.
    void SetFocusScale(float scale) { m_focusScale = scale; }

private:
    coreVector2 m_position;
    coreVector2 m_size;
    coreVector2 m_direction;
    coreVector2 m_center;
    coreVector2 m_alignment;
    coreMatrix3 m_rotation;
    coreMatrix3 m_screenMatrix; // pixels from the window centre, y up
    bool m_focused;
    float m_focusScale;
};
