// Menus: pages of borrowed 2D objects, the focus test and the cross-fade between two pages.
//
// A fade sorts the objects of the old and the new page into three lists when it starts: those
// on both pages (common, shown at full alpha all along), those only on the old page (leaving,
// fading out) and those only on the new page (entering, fading in and drawn on top). While it
// runs, the menu moves and draws these lists instead of the current page and runs no focus
// test; the frame in which it ends still does, at the final alphas.
#include "engine/interface/coreMenu.h"

#include <algorithm>

namespace
{
void MoveWithAlpha(const std::vector<coreObject2D*>& objects, float alpha)
{
    for (coreObject2D* object : objects)
    {
        object->SetAlpha(alpha);
        object->Move();
    }
}

void RenderAll(const std::vector<coreObject2D*>& objects)
{
    for (coreObject2D* object : objects) object->Render();
}

void Forget(std::vector<coreObject2D*>& objects, const coreObject2D* object)
{
    objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
}
}

coreMenu::coreMenu(std::uint8_t surfaceCount, std::uint8_t startSurface)
    : m_surfaces(surfaceCount)
    , m_focused(nullptr)
    , m_surfaceCount(surfaceCount)
    , m_current(startSurface)
    , m_previous(startSurface)
    , m_transition(1.0f, 1.0f, 1u)
    , m_fadeEnded(false)
{
}

const std::vector<coreObject2D*>& coreMenu::GetObjects(std::uint8_t surface) const
{
    static const std::vector<coreObject2D*> s_none;
    return surface < m_surfaceCount ? m_surfaces[surface] : s_none;
}

bool coreMenu::IsOnAnySurface(const coreObject2D* object) const
{
    for (const std::vector<coreObject2D*>& objects : m_surfaces)
    {
        if (std::find(objects.begin(), objects.end(), object) != objects.end()) return true;
    }
    return false;
}

void coreMenu::AddObject(std::uint8_t surface, coreObject2D* object)
{
    if (surface >= m_surfaceCount || !object) return;
    object->SetAlpha(0.0f);
    m_surfaces[surface].push_back(object);
}

void coreMenu::RemoveObject(std::uint8_t surface, coreObject2D* object)
{
    if (surface >= m_surfaceCount) return;
    std::vector<coreObject2D*>& objects = m_surfaces[surface];
    const auto found = std::find(objects.begin(), objects.end(), object);
    if (found == objects.end()) return;
    objects.erase(found);

    // The owner deletes an object once it is on no surface: nothing here may point to it then.
    if (IsOnAnySurface(object)) return;
    Forget(m_common, object);
    Forget(m_leaving, object);
    Forget(m_entering, object);
    if (m_focused == object) m_focused = nullptr;
}

bool coreMenu::ChangePage(std::uint8_t surface, float speed)
{
    if (surface == m_current || surface >= m_surfaceCount) return false;

    // A negative (or not-a-number) speed would start a fade that never ends: change at once.
    if (!(speed > 0.0f)) speed = 0.0f;

    if (speed != 0.0f)
    {
        // The interrupted fade's old page vanishes at once.
        if (m_transition.IsRunning())
        {
            for (coreObject2D* object : m_leaving)
            {
                object->SetAlpha(0.0f);
                object->SetFocused(false);
            }
        }

        m_common.clear();
        m_leaving = GetObjects(m_current);
        m_entering = m_surfaces[surface];
        for (std::size_t i = 0u; i < m_leaving.size();)
        {
            const auto found = std::find(m_entering.begin(), m_entering.end(), m_leaving[i]);
            if (found == m_entering.end())
            {
                ++i;
                continue;
            }
            m_common.push_back(m_leaving[i]);
            m_entering.erase(found);
            m_leaving.erase(m_leaving.begin() + static_cast<std::ptrdiff_t>(i));
        }

        m_transition.SetSpeed(speed);
        m_transition.Play(true);
    }
    else
    {
        // A running fade goes on with its lists; the new page shows once it has ended.
        for (coreObject2D* object : GetObjects(m_current))
        {
            object->SetAlpha(0.0f);
            object->SetFocused(false);
        }
        MoveWithAlpha(m_surfaces[surface], GetAlpha());
    }

    m_previous = m_current;
    m_current = surface;
    return true;
}

void coreMenu::Move()
{
    m_focused = nullptr;
    m_fadeEnded = false;
    const float alpha = GetAlpha();

    if (m_transition.IsRunning())
    {
        if (m_transition.Update(1.0f))
        {
            for (coreObject2D* object : m_leaving) object->SetFocused(false);
            m_fadeEnded = true;
        }

        // Objects keep the focus flags they had: there is no focus test during a fade.
        const float t = m_transition.GetValue();
        MoveWithAlpha(m_common, alpha);
        MoveWithAlpha(m_leaving, (1.0f - t) * alpha);
        MoveWithAlpha(m_entering, t * alpha);
        return;
    }

    // From the last added (topmost) object down; the first one under the mouse wins, and the
    // ones below lose their focus untested. Enable flags and alpha do not count.
    const std::vector<coreObject2D*>& objects = GetObjects(m_current);
    for (std::size_t i = objects.size(); i-- > 0u;)
    {
        coreObject2D* object = objects[i];
        if (m_focused)
        {
            object->SetFocused(false);
        }
        else
        {
            object->CheckFocus();
            if (object->IsFocused()) m_focused = object;
        }
        object->SetAlpha(alpha);
        object->Move();
    }
}

void coreMenu::Render()
{
    if (m_transition.IsRunning() || m_fadeEnded)
    {
        RenderAll(m_common);
        RenderAll(m_leaving);
        RenderAll(m_entering);
        return;
    }
    RenderAll(GetObjects(m_current));
}
