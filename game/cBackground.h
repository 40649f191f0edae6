// The dance floor: 64 rows of 8 coloured tiles, 24 of them drawn and scrolled towards the
// camera, the height table of floor and holes, the palette and the beat pulse.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreModel.h"
#include "engine/objects/coreObject2D.h"
#include "engine/objects/coreObject3D.h"

constexpr int FLOOR_ROWS = 64;
constexpr int FLOOR_CELLS = 8;
constexpr int FLOOR_TILES = FLOOR_ROWS * FLOOR_CELLS;
constexpr int FLOOR_VERTICES = FLOOR_TILES * 4;
constexpr int FLOOR_INDICES = FLOOR_TILES * 6;
constexpr int FLOOR_VISIBLE_ROWS = 24;
// The colours repeat every 20 rows and rows 40..63 mirror rows 0..23, so the scroll wraps at 40.
constexpr int FLOOR_COLOR_PERIOD = 20;
constexpr float FLOOR_SCROLL_WRAP = 40.0f;
constexpr float FLOOR_TILE_WIDTH = 21.84f;
constexpr float FLOOR_TILE_LENGTH = 24.0f;
constexpr float FLOOR_HOLE = 100.0f;
constexpr int PALETTE_COLORS = 6;

// Palette states of the cycle after every game.
constexpr float PALETTE_BRIGHT = 0.0f;
constexpr float PALETTE_SHIFTED = 0.5277778f; // hue turned by 190 degrees
constexpr float PALETTE_GREY = -1.0f;

class cBackground final : public coreObject3D, public coreResourceRelation
{
public:
    cBackground();
    ~cBackground() override;

    cBackground(const cBackground&) = delete;
    cBackground& operator=(const cBackground&) = delete;

    using coreObject3D::Render;
    // The beat and the drawing, every frame (also while paused).
    void Render() override;
    // The scroll, once per unpaused frame.
    void Move() override;
    void Reset(bool init) override;

    // New buffers, a flat height table and new tile colours from the current palette.
    void GenerateFloor();
    // Next palette state (bright, hue-shifted, grey) and the other sliding direction; the tiles
    // keep their colours until the next GenerateFloor.
    void ChangePalette();

    // Row 0..63; true cells are holes. Writes the table and the height buffer.
    void UpdateRow(int row, const bool* cells);
    // The table value under the point for a floor at the given position; above 0 is a hole.
    float GetHeight(const coreVector2& point, const coreVector2& floorPosition) const;

    float GetScroll() const { return m_scroll; }
    float GetFloorShift() const { return m_floorShift; }
    float GetFillShift() const { return m_fillShift; }
    int GetIndexOffset() const { return m_indexOffset; }
    float GetFlash() const { return m_flash; }
    int GetBeatCount() const { return m_beatCount; }
    float GetBeatPosition() const { return m_beatPosition; }
    // 1.0 at rest plus the flash of the beat; the HUD, popups, rays and menu throb with it.
    float GetBeatPulse() const { return GetAlpha(); }
    const coreVector3& GetPaletteColor(int index) const { return m_palette[index]; }
    float GetPaletteState() const { return m_paletteState; }
    float GetMirror() const { return m_mirror; }
    const float* GetHeightTable() const { return m_heights.get(); }
    const coreObject2D& GetFill() const { return m_fill; }
    const coreResourcePtr<coreModel>& GetFloorModel() const { return m_floorModel; }
    // The colour and brightness of a tile (row x 8 + cell) of the last GenerateFloor.
    const coreVector4& GetTileColor(int tile) const { return m_tileColors[tile]; }

    // For tests: the scroll, as if the floor had moved there.
    void SetScroll(float scroll) { m_scroll = scroll; }

    // The colours and brightnesses of all tiles (row x 8 + cell) from the palette and a source
    // of random values 0..32767. No tile takes the palette colour of the tile before it, from
    // the second row on none that of the tile below either; rows 20..63 repeat rows 0..19. A
    // clash is re-picked with random values up to a bound, then resolved without them, so no
    // random table can keep the build from ending.
    static void BuildTileColors(const coreVector3* palette, const std::function<int()>& random, coreVector4* tileColors);
    // Beats per second of the player's current track (by the order the tracks were added).
    static float BeatsPerSecond();

private:
    coreObject2D m_fill;
    float m_scroll;
    float m_floorShift;
    float m_fillShift;
    std::unique_ptr<float[]> m_heights;
    int m_indexOffset;
    float m_flash;
    int m_beatCount;
    float m_beatPosition;
    coreVector3 m_palette[PALETTE_COLORS];
    float m_paletteState;
    float m_mirror;

    coreResourcePtr<coreModel> m_floorModel; // private, built here, never loaded from a file
    coreVector4 m_tileColors[FLOOR_TILES];
};
