// The layer of floating texts: points, combo words and shouts that rise where something happened,
// throb with the beat and fade within a second, and the trophy banner.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "engine/foundation/coreTimer.h"
#include "engine/foundation/coreVector.h"
#include "engine/interface/coreLabel.h"
#include "engine/objects/coreObject2D.h"

constexpr int POPUP_SLOTS = 8;
constexpr std::uint32_t POPUP_LENGTH = 32u;

// One queued text: the label centre as a fraction of the window from its middle, and its colour.
struct sPopupEntry
{
    std::string text;
    coreVector2 position;
    coreVector4 color;

    sPopupEntry() = default;
    sPopupEntry(std::string entryText, const coreVector2& entryPosition, const coreVector4& entryColor)
        : text(std::move(entryText))
        , position(entryPosition)
        , color(entryColor)
    {
    }
    sPopupEntry(sPopupEntry&& other) noexcept = default;
    sPopupEntry& operator=(sPopupEntry&& other) noexcept = default;
};

class cPopupText final
{
public:
    cPopupText();
    ~cPopupText();

    cPopupText(const cPopupText&) = delete;
    cPopupText& operator=(const cPopupText&) = delete;

    // Queues a text at the screen point of the world position, with a small random offset.
    // A colour with alpha 0 or less is ignored and takes no random value.
    void AddText(const char* text, const coreVector3& worldPosition, const coreVector4& color);
    // The trophy icon and title rise from the position; a banner still showing is replaced.
    void ShowTrophy(const char* title, const coreVector3& worldPosition);
    // Stops every slot and empties the queue; the banner goes on.
    void Clear();

    void Move();
    void Render();

    // The point on the screen (a fraction of the window from its middle) the camera sees the
    // world position at, without the division by depth.
    static coreVector2 Project(const coreVector3& worldPosition);

    const coreLabel& GetSlot(int index) const { return m_slots[index]; }
    const coreTimer& GetSlotTimer(int index) const { return m_slotTimers[index]; }
    float GetSlotAlpha(int index) const { return m_slotAlphas[index]; }
    std::uint8_t GetSlotIndex() const { return m_slotIndex; }
    const coreObject2D& GetTrophyIcon() const { return m_trophyIcon; }
    const coreLabel& GetTrophyTitle() const { return m_trophyTitle; }
    const coreTimer& GetBannerTimer() const { return m_bannerTimer; }
    const std::deque<sPopupEntry>& GetQueue() const { return m_queue; }

private:
    coreLabel m_slots[POPUP_SLOTS];
    std::uint8_t m_slotIndex;
    coreTimer m_spacing;
    coreTimer m_slotTimers[POPUP_SLOTS];
    float m_slotAlphas[POPUP_SLOTS];
    coreObject2D m_trophyIcon;
    coreLabel m_trophyTitle;
    coreTimer m_bannerTimer;
    std::deque<sPopupEntry> m_queue;
};
