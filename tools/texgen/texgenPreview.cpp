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
constexpr int CELL = 220;
constexpr int LABEL = 34;
constexpr int COLUMNS = 6;

texgenColor Background(const coreVector2& point, float height)
{
    const float t = point.y / height;
    return texgenColor(0.07f + 0.05f * t, 0.05f, 0.12f + 0.06f * t, 1.0f);
}

// A decoded PNG as a canvas, or an empty canvas when it cannot be read.
texgenCanvas LoadCanvas(const std::string& path)
{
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
            canvas.At(x, y) = coreVector4(pixel[0] / 255.0f * alpha, pixel[1] / 255.0f * alpha, pixel[2] / 255.0f * alpha, alpha);
        }
    SDL_FreeSurface(pixels);
    return canvas;
}

coreVector4 Sample(const texgenCanvas& texture, const coreVector2& texCoord)
{
    if (texture.GetWidth() == 0) return coreVector4(0.85f, 0.85f, 0.9f, 1.0f);
    const int x = std::clamp(static_cast<int>(texCoord.x * texture.GetWidth()), 0, texture.GetWidth() - 1);
    const int y = std::clamp(static_cast<int>(texCoord.y * texture.GetHeight()), 0, texture.GetHeight() - 1);
    return texture.At(x, y);
}

struct Part
{
    const char* model;
    const char* texture; // empty: plain light grey
    float alpha;         // below 1: drawn after the solid parts, blended, as glass
};

struct Cell
{
    const char* title;
    std::vector<Part> parts;
    float orientationX; // the game's orientation of the object in the xy plane
    float orientationY;
};

void DrawModels(texgenCanvas* canvas, int left, int top, const Cell& cell, const std::string& modelFolder, const std::string& textureFolder, std::string* error)
{
    struct Loaded
    {
        coreImportMesh mesh;
        texgenCanvas texture{0, 0};
        float alpha;
    };
    std::vector<Loaded> loaded;
    float radius = 0.0f;
    for (const Part& part : cell.parts)
    {
        std::ifstream file(modelFolder + "/" + part.model, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Loaded entry;
        if (ImportMD5(bytes.data(), bytes.size(), &entry.mesh) != CORE_OK)
        {
            *error = std::string(part.model) + " could not be read";
            return;
        }
        if (*part.texture) entry.texture = LoadCanvas(textureFolder + "/" + part.texture);
        entry.alpha = part.alpha;
        for (const coreImportVertex& vertex : entry.mesh.vertices) radius = std::max(radius, vertex.position.Length());
        loaded.push_back(std::move(entry));
    }

    // The object's turn (direction (0, 0, -1), the given orientation), then the camera's view
    // from (0, -70, 51) towards the origin, drawn orthographic to fit the cell.
    const coreVector3 orientation(cell.orientationX, cell.orientationY, 0.0f);
    const coreVector3 right(cell.orientationY, -cell.orientationX, 0.0f);
    const coreVector3 forward = coreVector3(0.0f, 70.0f, -51.0f).Normalized();
    const coreVector3 screenX(1.0f, 0.0f, 0.0f);
    const coreVector3 screenY = coreVector3::Cross(screenX, forward);
    const coreVector3 light = coreVector3(-0.45f, -0.7f, 0.6f).Normalized();
    const float scale = 0.42f * static_cast<float>(CELL) / std::max(radius, 1e-3f);
    const coreVector2 centre(static_cast<float>(left) + 0.5f * CELL, static_cast<float>(top) + 0.5f * CELL);
    const auto turn = [&](const coreVector3& v)
    { return right * v.x + orientation * v.y + coreVector3(0.0f, 0.0f, v.z); };

    std::vector<float> depth(static_cast<std::size_t>(CELL) * CELL, 1e9f);
    for (const bool glassPass : {false, true})
    {
        for (const Loaded& entry : loaded)
        {
            if ((entry.alpha < 1.0f) != glassPass) continue;
            const std::vector<coreImportVertex>& vertices = entry.mesh.vertices;
            for (std::size_t i = 0u; i + 2u < entry.mesh.indices.size(); i += 3u)
            {
                const coreImportVertex* corners[3] = {&vertices[entry.mesh.indices[i]], &vertices[entry.mesh.indices[i + 1u]], &vertices[entry.mesh.indices[i + 2u]]};
                coreVector3 screen[3];
                for (int c = 0; c < 3; ++c)
                {
                    const coreVector3 world = turn(corners[c]->position);
                    screen[c] = coreVector3(centre.x + coreVector3::Dot(world, screenX) * scale - static_cast<float>(left), centre.y - coreVector3::Dot(world, screenY) * scale - static_cast<float>(top), coreVector3::Dot(world, forward));
                }
                // Back faces are left out, as the engine draws with back-face culling.
                const float area = (screen[1].x - screen[0].x) * (screen[2].y - screen[0].y) - (screen[2].x - screen[0].x) * (screen[1].y - screen[0].y);
                if (area >= 0.0f) continue;
                const int x0 = std::max(0, static_cast<int>(std::floor(std::min({screen[0].x, screen[1].x, screen[2].x}))));
                const int x1 = std::min(CELL - 1, static_cast<int>(std::ceil(std::max({screen[0].x, screen[1].x, screen[2].x}))));
                const int y0 = std::max(0, static_cast<int>(std::floor(std::min({screen[0].y, screen[1].y, screen[2].y}))));
                const int y1 = std::min(CELL - 1, static_cast<int>(std::ceil(std::max({screen[0].y, screen[1].y, screen[2].y}))));
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                    {
                        const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                        float weight[3];
                        for (int c = 0; c < 3; ++c)
                        {
                            const coreVector3& a = screen[(c + 1) % 3];
                            const coreVector3& b = screen[(c + 2) % 3];
                            weight[c] = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / area;
                        }
                        if (weight[0] < 0.0f || weight[1] < 0.0f || weight[2] < 0.0f) continue;
                        const float z = weight[0] * screen[0].z + weight[1] * screen[1].z + weight[2] * screen[2].z;
                        float& stored = depth[static_cast<std::size_t>(y) * CELL + x];
                        if (z >= stored) continue;
                        if (!glassPass) stored = z;
                        coreVector2 texCoord;
                        coreVector3 normal;
                        for (int c = 0; c < 3; ++c)
                        {
                            texCoord = texCoord + corners[c]->texCoord * weight[c];
                            normal = normal + corners[c]->normal * weight[c];
                        }
                        normal = turn(normal).Normalized();
                        const coreVector4 color = Sample(entry.texture, texCoord);
                        const float diffuse = 0.38f + 0.62f * std::max(0.0f, coreVector3::Dot(normal, light));
                        const coreVector3 half = (light - forward).Normalized();
                        const float shine = std::pow(std::max(0.0f, coreVector3::Dot(normal, half)), 24.0f) * 0.5f;
                        const float alpha = glassPass ? entry.alpha * (0.5f + 0.5f * color.w) : 1.0f;
                        const coreVector3 lit = color.xyz() * diffuse + coreVector3(shine, shine, shine);
                        coreVector4& target = canvas->At(left + x, top + y);
                        target = coreVector4(std::min(1.0f, lit.x), std::min(1.0f, lit.y), std::min(1.0f, lit.z), 1.0f) * alpha + target * (1.0f - alpha);
                    }
            }
        }
    }
}
}

std::string WriteTextureSheet(const std::string& font, const std::string& textureFolder, const std::string& output)
{
    const std::vector<texgenTexture> textures = GameTextures();
    const int rows = static_cast<int>((textures.size() + COLUMNS - 1u) / COLUMNS);
    texgenCanvas sheet(COLUMNS * CELL, rows * (CELL + LABEL));
    const float height = static_cast<float>(sheet.GetHeight());
    sheet.Paint([height](const coreVector2& point)
                { return Background(point, height); });
    for (std::size_t i = 0u; i < textures.size(); ++i)
    {
        const int left = static_cast<int>(i % COLUMNS) * CELL, top = static_cast<int>(i / COLUMNS) * (CELL + LABEL);
        const texgenCanvas texture = LoadCanvas(textureFolder + "/" + textures[i].file);
        if (texture.GetWidth() == 0) return textures[i].file + " could not be read";
        // Fit into the cell (never enlarged beyond twice), over a checkerboard for the alpha.
        const float fit = std::min(2.0f, std::min(200.0f / texture.GetWidth(), 200.0f / texture.GetHeight()));
        const int width = std::max(1, static_cast<int>(texture.GetWidth() * fit)), tall = std::max(1, static_cast<int>(texture.GetHeight() * fit));
        const int x = left + (CELL - width) / 2, y = top + (CELL - tall) / 2;
        for (int v = 0; v < tall; ++v)
            for (int u = 0; u < width; ++u)
            {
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
    const std::vector<Cell> cells = {
        {"rock.md5mesh", {{"rock.md5mesh", "rock.png", 1.0f}}, 1.0f, 0.0f},
        {"drink_sunrise.md5mesh", {{"drink_sunrise.md5mesh", "drink_sunrise.png", 1.0f}}, 1.0f, 0.0f},
        {"drink_sunrise_straw.md5mesh", {{"drink_sunrise_straw.md5mesh", "", 1.0f}}, 1.0f, 0.0f},
        {"drink_mojito.md5mesh", {{"drink_mojito.md5mesh", "drink_mojito.png", 1.0f}}, -0.38268f, 0.92388f},
        {"drink_mojito_straw.md5mesh", {{"drink_mojito_straw.md5mesh", "", 1.0f}}, -0.38268f, 0.92388f},
        {"drink_blue.md5mesh", {{"drink_blue.md5mesh", "drink_blue.png", 1.0f}}, -0.92388f, 0.38268f},
        {"drink_blue_straw.md5mesh", {{"drink_blue_straw.md5mesh", "drink_citrus.png", 1.0f}}, -0.92388f, 0.38268f},
        {"drink_blue_glass.md5mesh", {{"drink_blue_glass.md5mesh", "drink_blue.png", 1.0f}}, -0.92388f, 0.38268f},
        {"drink_cola.md5mesh", {{"drink_cola.md5mesh", "drink_cola.png", 1.0f}}, 0.0f, 1.0f},
        {"bear.md5mesh", {{"bear.md5mesh", "bear.png", 1.0f}}, 0.0f, -1.0f},
        {"ray.md5mesh", {{"ray.md5mesh", "", 1.0f}}, 0.0f, 1.0f},
        {"default_cube.md5mesh", {{"default_cube.md5mesh", "", 1.0f}}, 0.0f, 1.0f},
        {"default_square.md5mesh", {{"default_square.md5mesh", "", 1.0f}}, 0.0f, 1.0f},
        {"sunrise, assembled", {{"drink_sunrise_straw.md5mesh", "default_black.png", 1.0f}, {"drink_sunrise.md5mesh", "drink_sunrise.png", 0.91f}}, 1.0f, 0.0f},
        {"mojito, assembled", {{"drink_mojito_straw.md5mesh", "default_black.png", 1.0f}, {"drink_mojito.md5mesh", "drink_mojito.png", 0.85f}}, -0.38268f, 0.92388f},
        {"blue, assembled", {{"drink_blue_straw.md5mesh", "drink_citrus.png", 1.0f}, {"drink_blue.md5mesh", "drink_blue.png", 1.0f}, {"drink_blue_glass.md5mesh", "", 0.3f}}, -0.92388f, 0.38268f},
        {"cola, assembled", {{"drink_cola.md5mesh", "drink_cola.png", 1.0f}}, 0.0f, 1.0f},
        {"cola glass", {{"drink_cola.md5mesh", "drink_cola_glass.png", 0.8f}}, 0.0f, 1.0f},
    };
    const int rows = static_cast<int>((cells.size() + COLUMNS - 1u) / COLUMNS);
    texgenCanvas sheet(COLUMNS * CELL, rows * (CELL + LABEL));
    const float height = static_cast<float>(sheet.GetHeight());
    sheet.Paint([height](const coreVector2& point)
                { return Background(point, height); });
    for (std::size_t i = 0u; i < cells.size(); ++i)
    {
        const int left = static_cast<int>(i % COLUMNS) * CELL, top = static_cast<int>(i / COLUMNS) * (CELL + LABEL);
        std::string error;
        DrawModels(&sheet, left, top, cells[i], modelFolder, textureFolder, &error);
        if (!error.empty()) return error;
        sheet.Text(font, cells[i].title, coreVector2(static_cast<float>(left) + 0.5f * CELL, static_cast<float>(top + CELL) + 10.0f), 15.0f, CELL - 8.0f, texgenColor(1.0f, 1.0f, 1.0f, 1.0f));
    }
    return sheet.Save(output, true);
}
