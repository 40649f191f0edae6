// A set of pages (surfaces) of 2D objects, one shown at a time, with cross-fades between them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/coreTimer.h"
#include "engine/objects/coreObject2D.h"

// Main thread only. The menu does not own its objects: the owner creates them, adds them to one
// or more surfaces and deletes them after removing them from every surface. Every object gets
// the menu's alpha (the alpha of its colour) as its own; the menu's own quad is never drawn.
class coreMenu : public coreObject2D
{
public:
    // A start surface beyond the count shows nothing until a valid page is chosen.
    coreMenu(std::uint8_t surfaceCount, std::uint8_t startSurface);
    ~coreMenu() override = default;

    coreMenu(const coreMenu&) = delete;
    coreMenu& operator=(const coreMenu&) = delete;

    using coreObject2D::Render;
    // During a fade the objects of both pages (the entering ones on top), otherwise the current
    // page's objects in the order they were added.
    void Render() override;
    // Fades, or the focus test (the last added object under the mouse wins, hidden or not) and
    // the Move of every object of the current page.
    void Move() override;

    // The object shows nothing (alpha 0) until the menu's Move; surfaces beyond the count are
    // ignored. An object may be added to several surfaces.
    void AddObject(std::uint8_t surface, coreObject2D* object);
    // Removes the first occurrence. An object that is then on no surface at all is also
    // forgotten by a running fade and as the focused object, so the owner may delete it.
    void RemoveObject(std::uint8_t surface, coreObject2D* object);
    // A speed above 0 fades over 1 / speed seconds of frame time; 0, a negative speed or NaN
    // changes at once. False for the current surface and for surfaces beyond the count.
    bool ChangePage(std::uint8_t surface, float speed);

    std::uint8_t GetCurSurface() const { return m_current; }
    std::uint8_t GetOldSurface() const { return m_previous; }
    std::uint8_t GetNumSurfaces() const { return m_surfaceCount; }
    // The object under the mouse in the last Move; none during a fade.
    coreObject2D* GetCurObject() const { return m_focused; }
    // Running while a fade is in progress; its value runs from 0 to 1.
    const coreTimer& GetTransition() const { return m_transition; }

private:
    // The objects of a surface; an empty list for a surface beyond the count.
    const std::vector<coreObject2D*>& GetObjects(std::uint8_t surface) const;
    bool IsOnAnySurface(const coreObject2D* object) const;

    std::vector<std::vector<coreObject2D*>> m_surfaces;
    coreObject2D* m_focused;
    std::uint8_t m_surfaceCount;
    std::uint8_t m_current;
    std::uint8_t m_previous;

    std::vector<coreObject2D*> m_common;   // on both pages of the running fade
    std::vector<coreObject2D*> m_leaving;  // only on the old page
    std::vector<coreObject2D*> m_entering; // only on the new page
    coreTimer m_transition;
    // The fade ended in the last Move: that frame still draws its lists, at their final alphas.
    bool m_fadeEnded;
};
