// The game's menu. TODO(17): the pages, the flow and the online pages; until then it only
// keeps what the game session reads and writes, and starts nothing.
#pragma once

#include <cstdint>

class cMenu final
{
public:
    cMenu() = default;

    // The command of this frame: 0 none, 1 start a game, 2 end the game.
    void Move() { m_status = 0; }
    void Render() {}
    bool ChangePage(std::uint8_t, float) { return true; }

    std::int32_t GetStatus() const { return m_status; }
    void SetStatus(std::int32_t status) { m_status = status; }

    // Trophies won in this run (bit = trophy index), and the trophy the wall shows (-1 none).
    std::uint32_t GetAchievedMask() const { return m_achievedMask; }
    void SetAchievedMask(std::uint32_t mask) { m_achievedMask = mask; }
    int GetSelectedTrophy() const { return m_selectedTrophy; }
    void SetSelectedTrophy(int index) { m_selectedTrophy = index; }

private:
    std::int32_t m_status = 0;
    std::uint32_t m_achievedMask = 0u;
    int m_selectedTrophy = -1;
};
