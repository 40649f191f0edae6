// Preview sheets. The texture sheet shows each written file over a checkerboard (so alpha is
// visible) with its name and size. The model sheet reads each model with the engine's md5mesh
// reader and draws it with depth buffering, its texture and simple lighting, turned as the game
// turns it and seen from the game camera's angle; the drinks also appear assembled.
#include "tools/texgen/texgenPreview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/graphics/coreImport.h"
#include "tools/texgen/texgenCanvas.h"
#include "tools/texgen/texgenTextures.h"

namespace
{
// Sizes in pixels. A row of the sheets is a square cell with a label band below it, so rows repeat
// every 220 + 34 = 254 pixels and a sheet is 6 * 220 = 1320 wide.
constexpr int CELL = 220;
constexpr int LABEL = 34;
constexpr int COLUMNS = 6;

// A dark vertical gradient in which blue rises from 0.12 at the top to 0.18 at the bottom. It is
// opaque, so everything drawn on a sheet later blends onto full alpha.
texgenColor Background(const coreVector2& point, float height)
{
    const float t = point.y / height;
    return texgenColor(0.07f + 0.05f * t, 0.05f, 0.12f + 0.06f * t, 1.0f);
}

// A decoded PNG as a canvas, or an empty canvas when it cannot be read.
texgenCanvas LoadCanvas(const std::string& path)
{
    // The callers tell failure by a width of 0: the texture sheet reports it as an error, while
    // the model drawing falls back to plain grey.
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return texgenCanvas(0, 0);
    SDL_Surface* pixels = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!pixels) return texgenCanvas(0, 0);
    texgenCanvas canvas(pixels->w, pixels->h);
    for (int y = 0; y < pixels->h; ++y)
        for (int x = 0; x < pixels->w; ++x)
        {
            const std::uint8_t* pixel = static_cast<const std::uint8_t*>(pixels->pixels) + static_cast<std::size_t>(y) * pixels->pitch + 4u * static_cast<std::size_t>(x);
            const float alpha = pixel[3] / 255.0f;
            // PNG colour is straight, so it is multiplied by alpha here to match what the canvas
            // stores.
            canvas.At(x, y) = coreVector4(pixel[0] / 255.0f * alpha, pixel[1] / 255.0f * alpha, pixel[2] / 255.0f * alpha, alpha);
        }
    SDL_FreeSurface(pixels);
    return canvas;
}

// Reads the nearest pixel, still premultiplied. Coordinates outside 0..1 are held at the border
// and do not repeat: 1.0 on a texture 256 wide gives 256, which is clamped to 255.
coreVector4 Sample(const texgenCanvas& texture, const coreVector2& texCoord)
{
    if (texture.GetWidth() == 0) return coreVector4(0.85f, 0.85f, 0.9f, 1.0f);
    const int x = std::clamp(static_cast<int>(texCoord.x * texture.GetWidth()), 0, texture.GetWidth() - 1);
    const int y = std::clamp(static_cast<int>(texCoord.y * texture.GetHeight()), 0, texture.GetHeight() - 1);
    return texture.At(x, y);
}

// One model with its texture and placement. The parts are built by listing the leading fields in
// braces, so model, texture and alpha must stay first and in this order. The names are bare
// pointers that the part does not own; string literals serve here.
struct Part
{
    const char* model;
    const char* texture; // empty: plain light grey
    float alpha;         // below 1: drawn after the solid parts, blended, as glass
    // Placement as the game does it: size, position and the orientation in the xy plane (with
    // direction (0, 0, -1)); the tint multiplies the texture.
    coreVector3 size = coreVector3(1.0f, 1.0f, 1.0f);
    // The z value is replaced while drawing when standsBy is set.
    coreVector3 position = coreVector3();
    // Must have length 1, as the turn uses it as an axis and would otherwise scale the model too.
    coreVector2 orientation = coreVector2(0.0f, 1.0f);
    coreVector3 tint = coreVector3(1.0f, 1.0f, 1.0f);
    // When set, the height is the game's resting height: that model's radius x size x plus the
    // height offset, minus 20 (the floor).
    const char* standsBy = nullptr;
    float heightOffset = 0.0f;
};

struct Cell
{
    std::string title;
    std::vector<Part> parts;
};

// Works on its own copy and returns it, so a turned part can be written directly inside a list of
// cells.
Part Turned(Part part, float orientationX, float orientationY)
{
    part.orientation = coreVector2(orientationX, orientationY);
    return part;
}

bool ReadModel(const std::string& path, coreImportMesh* mesh)
{
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened leaves the bytes empty, and ImportMD5 then decides
    // the result.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ImportMD5(bytes.data(), bytes.size(), mesh) == CORE_OK;
}

// Draws the parts of one cell into the rectangle of size by tall pixels at left, top. All parts
// are first loaded and moved into one shared world, then measured together for a common scale, and
// at last rasterised triangle by triangle. A model that cannot be read sets the error and returns
// before any pixel is drawn; callers must check the error, as nothing is returned.
void DrawModels(texgenCanvas* canvas, int left, int top, int size, int tall, const Cell& cell, const std::string& modelFolder, const std::string& textureFolder, std::string* error)
{
    struct Loaded
    {
        std::vector<coreImportVertex> vertices; // in the world
        std::vector<std::uint16_t> indices;
        texgenCanvas texture{0, 0};
        float alpha;
        coreVector3 tint;
    };
    std::vector<Loaded> loaded;
    for (const Part& part : cell.parts)
    {
        coreImportMesh mesh, standing;
        // The standing model is read just for its radius, and may be a different model from the
        // one drawn.
        if (!ReadModel(modelFolder + "/" + part.model, &mesh) || (part.standsBy && !ReadModel(modelFolder + "/" + part.standsBy, &standing)))
        {
            *error = std::string(part.model) + " could not be read";
            return;
        }
        coreVector3 position = part.position;
        if (part.standsBy)
        {
            float radius = 0.0f;
            // The radius is the distance of the farthest vertex from the model's origin, before
            // scaling. With radius 4, size 5 and no offset, z is 4 * 5 - 20 = 0. Parts naming the
            // same model, size and offset get the same height, which keeps a straw in its glass
            // although its own radius differs.
            for (const coreImportVertex& vertex : standing.vertices) radius = std::max(radius, vertex.position.Length());
            position.z = radius * part.size.x + part.heightOffset - 20.0f;
        }
        // The object's turn: model x to right = direction x orientation, y to the orientation,
        // z up (direction (0, 0, -1)).
        const coreVector3 orientation(part.orientation.x, part.orientation.y, 0.0f);
        // With orientation (0, 1) this is (1, 0, 0) and the model keeps its pose. With (1, 0) it
        // is (0, -1, 0), so the model's y axis points to world x: a quarter turn clockwise seen
        // from above.
        const coreVector3 right(part.orientation.y, -part.orientation.x, 0.0f);
        const auto turn = [&](const coreVector3& v)
        { return right * v.x + orientation * v.y + coreVector3(0.0f, 0.0f, v.z); };
        Loaded entry;
        entry.indices = mesh.indices;
        for (coreImportVertex vertex : mesh.vertices)
        {
            // The size is applied before the turn, so it stretches along the model's own axes, and
            // the position is added last so that it is neither scaled nor turned.
            vertex.position = turn(vertex.position * part.size) + position;
            // Normals get the turn without size or position, since they are directions. That is
            // exact for an even size and for faces square to the model's axes.
            vertex.normal = turn(vertex.normal);
            entry.vertices.push_back(vertex);
        }
        // Without a name the texture stays 0 x 0, which Sample answers with light grey.
        if (*part.texture) entry.texture = LoadCanvas(textureFolder + "/" + part.texture);
        entry.alpha = part.alpha;
        entry.tint = part.tint;
        loaded.push_back(std::move(entry));
    }

    // Seen from the game camera's angle, (0, -70, 51) towards the origin, drawn orthographic
    // to fit the cell.
    const coreVector3 forward = coreVector3(0.0f, 70.0f, -51.0f).Normalized();
    const coreVector3 screenX(1.0f, 0.0f, 0.0f);
    // Comes out as about (0, 0.59, 0.81), pointing up the screen. It has length 1 because its two
    // factors are perpendicular unit vectors, so one scale serves both screen axes.
    const coreVector3 screenY = coreVector3::Cross(screenX, forward);
    // Points from the model towards the light, which stands to the left, above and on the camera's
    // side.
    const coreVector3 light = coreVector3(-0.45f, -0.7f, 0.6f).Normalized();
    // Fitted by the extent the parts take on the screen.
    float minimumX = 1e9f, maximumX = -1e9f, minimumY = 1e9f, maximumY = -1e9f;
    for (const Loaded& entry : loaded)
        for (const coreImportVertex& vertex : entry.vertices)
        {
            const float x = coreVector3::Dot(vertex.position, screenX), y = coreVector3::Dot(vertex.position, screenY);
            minimumX = std::min(minimumX, x), maximumX = std::max(maximumX, x), minimumY = std::min(minimumY, y), maximumY = std::max(maximumY, y);
        }
    // The tighter direction sets the scale, and 0.88 leaves a margin of at least 6 percent on each
    // side. An extent of 44 by 30 in a cell of 220 by 220 gives min(5, 7.33) * 0.88 = 4.4 pixels
    // per unit. The lower limit of 1e-3 avoids dividing by zero for a model seen edge on.
    const float scale = 0.88f * std::min(static_cast<float>(size) / std::max(1e-3f, maximumX - minimumX), static_cast<float>(tall) / std::max(1e-3f, maximumY - minimumY));
    // The centre of the extent in the screen plane. It has no part along the view, which is fine
    // because an orthographic picture does not depend on distance.
    const coreVector3 middle = screenX * (0.5f * (minimumX + maximumX)) + screenY * (0.5f * (minimumY + maximumY));
    const coreVector2 centre(0.5f * static_cast<float>(size), 0.5f * static_cast<float>(tall));

    // One value per pixel of this cell, starting farther away than any model is expected to be. It
    // is new for each call, so cells do not hide one another.
    std::vector<float> depth(static_cast<std::size_t>(size) * tall, 1e9f);
    // Solid parts come first so that the glass can blend over finished colour and be hidden by
    // what stands in front of it.
    for (const bool glassPass : {false, true})
    {
        for (const Loaded& entry : loaded)
        {
            if ((entry.alpha < 1.0f) != glassPass) continue;
            const std::vector<coreImportVertex>& vertices = entry.vertices;
            // The bound drops an incomplete triple at the end of the indices.
            for (std::size_t i = 0u; i + 2u < entry.indices.size(); i += 3u)
            {
                const coreImportVertex* corners[3] = {&vertices[entry.indices[i]], &vertices[entry.indices[i + 1u]], &vertices[entry.indices[i + 2u]]};
                coreVector3 screen[3];
                for (int c = 0; c < 3; ++c)
                {
                    const coreVector3 world = corners[c]->position - middle;
                    // World up is screen up while pixel rows run down, hence the minus for y. The
                    // third component is the depth along the view.
                    screen[c] = coreVector3(centre.x + coreVector3::Dot(world, screenX) * scale, centre.y - coreVector3::Dot(world, screenY) * scale, coreVector3::Dot(world, forward));
                }
                // Back faces are left out, as the engine draws with back-face culling.
                const float area = (screen[1].x - screen[0].x) * (screen[2].y - screen[0].y) - (screen[2].x - screen[0].x) * (screen[1].y - screen[0].y);
                if (area >= 0.0f) continue;
                // The box around the triangle is clipped to the cell. This keeps the depth index
                // in range and the drawing out of the neighbouring cells.
                const int x0 = std::max(0, static_cast<int>(std::floor(std::min({screen[0].x, screen[1].x, screen[2].x}))));
                const int x1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({screen[0].x, screen[1].x, screen[2].x}))));
                const int y0 = std::max(0, static_cast<int>(std::floor(std::min({screen[0].y, screen[1].y, screen[2].y}))));
                const int y1 = std::min(tall - 1, static_cast<int>(std::ceil(std::max({screen[0].y, screen[1].y, screen[2].y}))));
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                    {
                        const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                        float weight[3];
                        for (int c = 0; c < 3; ++c)
                        {
                            const coreVector3& a = screen[(c + 1) % 3];
                            const coreVector3& b = screen[(c + 2) % 3];
                            // The weight of a corner is the area spanned by the pixel and the
                            // opposite edge, as a share of the whole: 1 at the corner and 0 on
                            // that edge. Both areas are negative for a pixel inside, so the
                            // quotient is positive and a negative weight means outside.
                            weight[c] = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / area;
                        }
                        if (weight[0] < 0.0f || weight[1] < 0.0f || weight[2] < 0.0f) continue;
                        // Plain linear blending is exact here, for depth as for texture
                        // coordinates, because an orthographic view needs no perspective
                        // correction.
                        const float z = weight[0] * screen[0].z + weight[1] * screen[1].z + weight[2] * screen[2].z;
                        float& stored = depth[static_cast<std::size_t>(y) * size + x];
                        if (z >= stored) continue;
                        // Glass is tested against the depth but does not write it, so a pane does
                        // not block another pane drawn later behind it.
                        if (!glassPass) stored = z;
                        coreVector2 texCoord;
                        coreVector3 normal;
                        for (int c = 0; c < 3; ++c)
                        {
                            texCoord = texCoord + corners[c]->texCoord * weight[c];
                            normal = normal + corners[c]->normal * weight[c];
                        }
                        // A blend of unit normals is shorter than 1, which would dim the middle of
                        // curved faces.
                        normal = normal.Normalized();
                        const coreVector4 sampled = Sample(entry.texture, texCoord);
                        // The sample is premultiplied, so it is divided by alpha to get the plain
                        // colour for lighting; at zero alpha it is taken as it is.
                        const coreVector3 color = (sampled.w > 0.0f ? sampled.xyz() / sampled.w : sampled.xyz()) * entry.tint;
                        // The base and the directed share add up to 1, so a face turned to the
                        // light shows its texture at full strength and one turned away keeps 38
                        // percent.
                        const float diffuse = 0.38f + 0.62f * std::max(0.0f, coreVector3::Dot(normal, light));
                        // The viewer lies along -forward, so this is halfway between the
                        // directions to the light and to the eye. Highlights appear where the
                        // normal comes close to it.
                        const coreVector3 half = (light - forward).Normalized();
                        // The high power keeps the highlight small: a cosine of 0.9 leaves 0.08,
                        // and half of that, 0.04, is added.
                        const float shine = std::pow(std::max(0.0f, coreVector3::Dot(normal, half)), 24.0f) * 0.5f;
                        // Solid parts ignore the alpha of their texture. For glass both factors
                        // count: 0.5 with a texture alpha of 0.8 gives 0.4.
                        const float alpha = glassPass ? entry.alpha * sampled.w : 1.0f;
                        const coreVector3 lit = color * diffuse + coreVector3(shine, shine, shine);
                        coreVector4& target = canvas->At(left + x, top + y);
                        // Scaling all four components by alpha makes the colour premultiplied, as
                        // the canvas expects. The lit colour is limited to 1 first, so the
                        // highlight cannot overflow.
                        target = coreVector4(std::min(1.0f, lit.x), std::min(1.0f, lit.y), std::min(1.0f, lit.z), 1.0f) * alpha + target * (1.0f - alpha);
                    }
            }
        }
    }
}

// The rock on a patch of dance floor with drinks around it, as the game places them.
Cell Scene()
{
    const coreVector3 palette[6] = {{1.0f, 0.824f, 0.392f}, {1.0f, 0.443f, 0.227f}, {1.0f, 0.275f, 0.275f}, {0.71f, 0.333f, 1.0f}, {0.102f, 0.702f, 1.0f}, {0.118f, 0.745f, 0.353f}};
    Cell cell{"in the game: the rock, drinks, a trap and the floor", {}};
    for (int row = 0; row < 4; ++row)
        for (int lane = 0; lane < 6; ++lane)
        {
            Part tile{"default_square.md5mesh", "background.png", 1.0f};
            tile.size = coreVector3(21.84f, 24.0f, 1.0f);
            // Lanes are centred on x = 0, from -54.6 to 54.6 in steps of 21.84. The tiles lie at z
            // = -20, the same floor that the resting height in DrawModels subtracts.
            tile.position = coreVector3((static_cast<float>(lane) - 2.5f) * 21.84f, static_cast<float>(row) * 24.0f, -20.0f);
            // The index stays in 0..5. Row 0 takes colours 1, 3, 5, 1, 3, 5 and row 1 takes 0, 2,
            // 4, 0, 2, 4, so neighbouring tiles differ.
            tile.tint = palette[(row * 5 + lane * 2 + 1) % 6] * 0.8f;
            cell.parts.push_back(tile);
        }
    // One number sets all three sizes, so the radius rule for the height holds. The z of 0 is a
    // placeholder, as every call here names a model to stand by.
    const auto add = [&](const char* model, const char* texture, float alpha, float size, float x, float y, coreVector2 orientation, const char* standsBy, float heightOffset)
    {
        Part part{model, texture, alpha};
        part.size = coreVector3(size, size, size);
        part.position = coreVector3(x, y, 0.0f);
        part.orientation = orientation;
        part.standsBy = standsBy;
        part.heightOffset = heightOffset;
        cell.parts.push_back(part);
    };
    // The x value is lane 1, at -32.76.
    add("rock.md5mesh", "rock.png", 1.0f, 5.0f, -2.5f * 21.84f + 21.84f, 0.0f, coreVector2(1.0f, 0.0f), "rock.md5mesh", 0.0f);
    const float lane2 = -0.5f * 21.84f, lane3 = 0.5f * 21.84f, lane4 = 1.5f * 21.84f, lane0 = -2.5f * 21.84f;
    // The straw stands by the glass's model, with the same size, place and offset, so the two line
    // up.
    add("drink_sunrise_straw.md5mesh", "default_black.png", 1.0f, 3.0f, lane2, 24.0f, coreVector2(1.0f, 0.0f), "drink_sunrise.md5mesh", 0.5f);
    add("drink_sunrise.md5mesh", "drink_sunrise.png", 0.91f, 3.0f, lane2, 24.0f, coreVector2(1.0f, 0.0f), "drink_sunrise.md5mesh", 0.5f);
    // This orientation is a unit vector turned 22.5 degrees from +y towards -x; the blue drink
    // below uses 67.5 degrees.
    add("drink_mojito_straw.md5mesh", "default_black.png", 1.0f, 3.0f, lane3, 48.0f, coreVector2(-0.38268f, 0.92388f), "drink_mojito.md5mesh", -0.2f);
    add("drink_mojito.md5mesh", "drink_mojito.png", 0.85f, 3.0f, lane3, 48.0f, coreVector2(-0.38268f, 0.92388f), "drink_mojito.md5mesh", -0.2f);
    add("drink_blue_straw.md5mesh", "drink_citrus.png", 1.0f, 3.5f, lane4, 24.0f, coreVector2(-0.92388f, 0.38268f), "drink_blue.md5mesh", 5.8f);
    add("drink_blue.md5mesh", "drink_blue.png", 1.0f, 3.5f, lane4, 24.0f, coreVector2(-0.92388f, 0.38268f), "drink_blue.md5mesh", 5.8f);
    add("drink_blue_glass.md5mesh", "drink_cola_glass.png", 0.5f, 3.5f, lane4, 24.0f, coreVector2(-0.92388f, 0.38268f), "drink_blue.md5mesh", 5.8f);
    add("drink_cola.md5mesh", "drink_cola.png", 1.0f, 3.5f, lane0, 48.0f, coreVector2(0.0f, 1.0f), "drink_cola.md5mesh", -3.0f);
    add("drink_cola.md5mesh", "drink_cola_glass.png", 0.6f, 3.5f, lane0, 48.0f, coreVector2(0.0f, 1.0f), "drink_cola.md5mesh", -3.0f);
    Part trap{"default_cube.md5mesh", "", 1.0f};
    // In x and y this is nine tenths of a floor tile, 0.9 * 21.84 and 0.9 * 24, so a rim of the
    // tile size remains.
    trap.size = coreVector3(19.656f, 21.6f, 10.0f);
    // Lane 5 of row 3. No standing model is set, so the z given here is used as it is.
    trap.position = coreVector3(2.5f * 21.84f, 72.0f, -20.0f);
    trap.tint = coreVector3(1.0f, 0.5f, 0.8f);
    cell.parts.push_back(trap);
    return cell;
}
}

std::string WriteTextureSheet(const std::string& font, const std::string& textureFolder, const std::string& output)
{
    const std::vector<texgenTexture> textures = GameTextures();
    // Rounds up so that a partly filled last row gets its space: 13 textures give 18 / 6 = 3 rows.
    const int rows = static_cast<int>((textures.size() + COLUMNS - 1u) / COLUMNS);
    texgenCanvas sheet(COLUMNS * CELL, rows * (CELL + LABEL));
    const float height = static_cast<float>(sheet.GetHeight());
    sheet.Paint([height](const coreVector2& point)
                { return Background(point, height); });
    for (std::size_t i = 0u; i < textures.size(); ++i)
    {
        const int left = static_cast<int>(i % COLUMNS) * CELL, top = static_cast<int>(i / COLUMNS) * (CELL + LABEL);
        const texgenCanvas texture = LoadCanvas(textureFolder + "/" + textures[i].file);
        // One missing texture ends the whole sheet, and no output is written.
        if (texture.GetWidth() == 0) return textures[i].file + " could not be read";
        // Fit into the cell (never enlarged beyond twice), over a checkerboard for the alpha.
        const float fit = std::min(2.0f, std::min(200.0f / texture.GetWidth(), 200.0f / texture.GetHeight()));
        const int width = std::max(1, static_cast<int>(texture.GetWidth() * fit)), tall = std::max(1, static_cast<int>(texture.GetHeight() * fit));
        const int x = left + (CELL - width) / 2, y = top + (CELL - tall) / 2;
        for (int v = 0; v < tall; ++v)
            for (int u = 0; u < width; ++u)
            {
                // Squares of 8 pixels. They are written opaque straight into the sheet, so they
                // must come before the texture is drawn over them.
                const float shade = ((u / 8 + v / 8) % 2) ? 0.32f : 0.22f;
                sheet.At(x + u, y + v) = coreVector4(shade, shade, shade, 1.0f);
            }
        sheet.Draw(texture.Scaled(width, tall), x, y);
        sheet.Text(font, textures[i].file, coreVector2(static_cast<float>(left) + 0.5f * CELL, static_cast<float>(top + CELL) + 6.0f), 15.0f, CELL - 8.0f, texgenColor(1.0f, 1.0f, 1.0f, 1.0f));
        sheet.Text(font, std::to_string(texture.GetWidth()) + " x " + std::to_string(texture.GetHeight()), coreVector2(static_cast<float>(left) + 0.5f * CELL, static_cast<float>(top + CELL) + 24.0f), 12.0f, CELL - 8.0f, texgenColor(0.7f, 0.75f, 0.9f, 1.0f));
    }
    return sheet.Save(output, true);
}

std::string WriteModelSheet(const std::string& font, const std::string& modelFolder, const std::string& textureFolder, const std::string& output)
{
    // The order of this list is the order on the sheet, left to right and then down. None of these
    // parts sets a height, so the parts of an assembled drink meet at their models' shared origin,
    // at size 1.
    const std::vector<Cell> cells = {
        {"rock.md5mesh", {Turned(Part{"rock.md5mesh", "rock.png", 1.0f}, 1.0f, 0.0f)}},
        {"drink_sunrise.md5mesh", {Turned(Part{"drink_sunrise.md5mesh", "drink_sunrise.png", 1.0f}, 1.0f, 0.0f)}},
        {"drink_sunrise_straw.md5mesh", {Turned(Part{"drink_sunrise_straw.md5mesh", "", 1.0f}, 1.0f, 0.0f)}},
        {"drink_mojito.md5mesh", {Turned(Part{"drink_mojito.md5mesh", "drink_mojito.png", 1.0f}, -0.38268f, 0.92388f)}},
        {"drink_mojito_straw.md5mesh", {Turned(Part{"drink_mojito_straw.md5mesh", "", 1.0f}, -0.38268f, 0.92388f)}},
        {"drink_blue.md5mesh", {Turned(Part{"drink_blue.md5mesh", "drink_blue.png", 1.0f}, -0.92388f, 0.38268f)}},
        {"drink_blue_straw.md5mesh", {Turned(Part{"drink_blue_straw.md5mesh", "drink_citrus.png", 1.0f}, -0.92388f, 0.38268f)}},
        {"drink_blue_glass.md5mesh", {Turned(Part{"drink_blue_glass.md5mesh", "drink_blue.png", 1.0f}, -0.92388f, 0.38268f)}},
        {"drink_cola.md5mesh", {Turned(Part{"drink_cola.md5mesh", "drink_cola.png", 1.0f}, 0.0f, 1.0f)}},
        {"bear.md5mesh", {Turned(Part{"bear.md5mesh", "bear.png", 1.0f}, 0.0f, -1.0f)}},
        {"ray.md5mesh", {Turned(Part{"ray.md5mesh", "", 1.0f}, 0.0f, 1.0f)}},
        {"default_cube.md5mesh", {Turned(Part{"default_cube.md5mesh", "", 1.0f}, 0.0f, 1.0f)}},
        {"default_square.md5mesh", {Turned(Part{"default_square.md5mesh", "", 1.0f}, 0.0f, 1.0f)}},
        {"sunrise, assembled", {Turned(Part{"drink_sunrise_straw.md5mesh", "default_black.png", 1.0f}, 1.0f, 0.0f), Turned(Part{"drink_sunrise.md5mesh", "drink_sunrise.png", 0.91f}, 1.0f, 0.0f)}},
        {"mojito, assembled", {Turned(Part{"drink_mojito_straw.md5mesh", "default_black.png", 1.0f}, -0.38268f, 0.92388f), Turned(Part{"drink_mojito.md5mesh", "drink_mojito.png", 0.85f}, -0.38268f, 0.92388f)}},
        {"blue, assembled", {Turned(Part{"drink_blue_straw.md5mesh", "drink_citrus.png", 1.0f}, -0.92388f, 0.38268f), Turned(Part{"drink_blue.md5mesh", "drink_blue.png", 1.0f}, -0.92388f, 0.38268f), Turned(Part{"drink_blue_glass.md5mesh", "", 0.3f}, -0.92388f, 0.38268f)}},
        {"cola, assembled", {Turned(Part{"drink_cola.md5mesh", "drink_cola.png", 1.0f}, 0.0f, 1.0f)}},
        {"cola glass", {Turned(Part{"drink_cola.md5mesh", "drink_cola_glass.png", 0.8f}, 0.0f, 1.0f)}},
    };
    const int rows = static_cast<int>((cells.size() + COLUMNS - 1u) / COLUMNS);
    // The scene spans the width below the single models.
    const int sceneHeight = 3 * CELL;
    // The 18 cells take 3 rows of 254 pixels; with the scene of 660 and its label of 34 the sheet
    // is 1320 x 1456.
    texgenCanvas sheet(COLUMNS * CELL, rows * (CELL + LABEL) + sceneHeight + LABEL);
    const float height = static_cast<float>(sheet.GetHeight());
    sheet.Paint([height](const coreVector2& point)
                { return Background(point, height); });
    std::string error;
    const Cell scene = Scene();
    DrawModels(&sheet, 0, rows * (CELL + LABEL), COLUMNS * CELL, sceneHeight, scene, modelFolder, textureFolder, &error);
    // The drawing reports failure through the text alone, so it is checked after each call;
    // otherwise a sheet with empty cells would be saved as a success.
    if (!error.empty()) return error;
    sheet.Text(font, scene.title, coreVector2(0.5f * COLUMNS * CELL, static_cast<float>(rows * (CELL + LABEL) + sceneHeight) + 10.0f), 15.0f, COLUMNS * CELL - 8.0f, texgenColor(1.0f, 1.0f, 1.0f, 1.0f));
    for (std::size_t i = 0u; i < cells.size(); ++i)
    {
        const int left = static_cast<int>(i % COLUMNS) * CELL, top = static_cast<int>(i / COLUMNS) * (CELL + LABEL);
        DrawModels(&sheet, left, top, CELL, CELL, cells[i], modelFolder, textureFolder, &error);
        if (!error.empty()) return error;
        sheet.Text(font, cells[i].title, coreVector2(static_cast<float>(left) + 0.5f * CELL, static_cast<float>(top + CELL) + 10.0f), 15.0f, CELL - 8.0f, texgenColor(1.0f, 1.0f, 1.0f, 1.0f));
    }
    return sheet.Save(output, true);
}
