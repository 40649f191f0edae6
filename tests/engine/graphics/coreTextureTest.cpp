// Tests of textures: decoding every kind of PNG into upload-ready rows, the upload by pitch, bad
// input, mipmap levels and size, the fence protocol, anisotropy and the unit cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreDataBuffer.h"
#include "engine/graphics/coreTexture.h"
#include "tests/engine/graphics/coreGLTestSupport.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;

// One kind of PNG and the rows it must decode to (R, G, B(, A) per pixel, tightly packed).
struct Kind
{
    std::string name;
    coreTestPng png;
    int channels;
    Bytes pixels;
};

std::vector<Kind> Kinds()
{
    std::vector<Kind> kinds;
    // 3 x 2 RGB: rows of 9 bytes, which the 4-byte alignment pads.
    kinds.push_back({"rgb 8-bit, odd width", {3, 2, 2, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, {}, {}}, 3,
                     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}});
    kinds.push_back({"rgba 8-bit", {2, 2, 6, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {}, {}}, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}});
    kinds.push_back({"rgb 16-bit", {1, 2, 2, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00}, {}, {}}, 3, {0x12, 0x56, 0x9A, 0xFF, 0x00, 0x80}});
    kinds.push_back({"rgba 16-bit", {1, 1, 6, 16, {0x10, 0, 0x20, 0, 0x30, 0, 0x40, 0}, {}, {}}, 4, {0x10, 0x20, 0x30, 0x40}});
    kinds.push_back({"grey 8-bit, odd width", {5, 1, 0, 8, {0, 50, 100, 150, 255}, {}, {}}, 3, {0, 0, 0, 50, 50, 50, 100, 100, 100, 150, 150, 150, 255, 255, 255}});
    kinds.push_back({"grey 16-bit", {2, 1, 0, 16, {0xAB, 0xCD, 0x01, 0x02}, {}, {}}, 3, {0xAB, 0xAB, 0xAB, 0x01, 0x01, 0x01}});
    kinds.push_back({"grey 1-bit", {3, 1, 0, 1, {0xA0}, {}, {}}, 3, {255, 255, 255, 0, 0, 0, 255, 255, 255}});
    kinds.push_back({"grey and alpha 8-bit", {2, 1, 4, 8, {10, 20, 30, 40}, {}, {}}, 4, {10, 10, 10, 20, 30, 30, 30, 40}});
    kinds.push_back({"palette 8-bit", {3, 1, 3, 8, {2, 0, 1}, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {}}, 3, {70, 80, 90, 10, 20, 30, 40, 50, 60}});
    kinds.push_back({"palette 4-bit", {3, 1, 3, 4, {0x10, 0x20}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}}, 3, {4, 5, 6, 1, 2, 3, 7, 8, 9}});
    kinds.push_back({"palette 2-bit", {4, 1, 3, 2, {0x1B}, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}, {}}, 3, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}});
    // One fully transparent entry: a colour key, which becomes alpha.
    kinds.push_back({"palette with a transparent entry", {2, 1, 3, 8, {0, 1}, {10, 20, 30, 40, 50, 60}, {0, 255}}, 4, {10, 20, 30, 0, 40, 50, 60, 255}});
    kinds.push_back({"palette with translucent entries", {2, 1, 3, 8, {0, 1}, {10, 20, 30, 40, 50, 60}, {128, 64}}, 4, {10, 20, 30, 128, 40, 50, 60, 64}});
    kinds.push_back({"rgb with a transparent colour", {2, 1, 2, 8, {10, 20, 30, 40, 50, 60}, {}, {0, 10, 0, 20, 0, 30}}, 4, {10, 20, 30, 0, 40, 50, 60, 255}});

    // 4 x 4 grey at every depth, without and with a transparent grey (the value of pixel 5).
    // Below 8 bits a value v is v x 255 / (2^depth - 1); 16-bit values keep their high byte,
    // and the key compares all 16 bits (pixel 6 shares pixel 5's high byte but stays opaque).
    for (const int depth : {1, 2, 4, 8, 16})
    {
        std::vector<std::uint32_t> values(16u);
        for (std::uint32_t i = 0u; i < 16u; ++i) values[i] = depth < 8 ? i % (1u << depth) : depth == 8 ? i * 17u
                                                                                                        : i * 0x1111u;
        if (depth == 16) values[6] = 0x5556u;
        const std::uint32_t key = values[5];

        Bytes rows;
        for (int y = 0; y < 4; ++y)
        {
            if (depth == 16)
            {
                for (int x = 0; x < 4; ++x) rows.insert(rows.end(), {static_cast<std::uint8_t>(values[y * 4 + x] >> 8), static_cast<std::uint8_t>(values[y * 4 + x])});
                continue;
            }
            // Pixels packed from the highest bit down, the last byte padded with zeros.
            Bytes row(static_cast<std::size_t>((4 * depth + 7) / 8), 0u);
            for (int x = 0; x < 4; ++x)
            {
                const int bit = x * depth;
                row[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(values[y * 4 + x] << (8 - depth - bit % 8));
            }
            rows.insert(rows.end(), row.begin(), row.end());
        }

        for (const bool keyed : {false, true})
        {
            Bytes pixels;
            for (const std::uint32_t value : values)
            {
                const std::uint8_t grey = static_cast<std::uint8_t>(depth < 8 ? value * 255u / ((1u << depth) - 1u) : depth == 8 ? value
                                                                                                                                 : value >> 8);
                pixels.insert(pixels.end(), {grey, grey, grey});
                if (keyed) pixels.push_back(value == key ? 0u : 255u);
            }
            const Bytes transparency = keyed ? Bytes{static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key)} : Bytes{};
            const std::string name = "grey " + std::to_string(depth) + "-bit 4x4" + (keyed ? " with a key" : "");
            kinds.push_back({name, {4, 4, 0, depth, rows, {}, transparency}, keyed ? 4 : 3, pixels});
        }
    }
    return kinds;
}

// The surface's rows without their padding.
Bytes Rows(const SDL_Surface* surface)
{
    Bytes rows;
    const int bytes = surface->w * surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; ++y)
    {
        const std::uint8_t* row = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->pitch);
        rows.insert(rows.end(), row, row + bytes);
    }
    return rows;
}

std::unique_ptr<coreFile> TextureFile(const std::string& name, const Bytes& bytes)
{
    std::filesystem::create_directories("data/textures");
    const std::string path = "data/textures/" + name;
    coreWriteBytes(path, bytes);
    return std::make_unique<coreFile>(path.c_str());
}

// Loads until the fence has passed; returns the final status.
coreStatus LoadFully(coreTexture& texture, coreFile* file)
{
    coreStatus status = texture.Load(file);
    for (int i = 0; status == CORE_PENDING && i < 1000; ++i)
    {
        glFinish();
        status = texture.Load(file);
    }
    return status;
}

GLint UnitBinding(GLenum unit)
{
    GLint active = 0, bound = -1;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(static_cast<GLenum>(active));
    return bound;
}

// A parameter of the texture, read with the binding of the active unit kept as it was.
float Parameter(const coreTexture& texture, GLenum name)
{
    GLfloat value = 0.0f;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture.GetTexture());
    glGetTexParameterfv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return value;
}
float Anisotropy(const coreTexture& texture)
{
    return Parameter(texture, GL_TEXTURE_MAX_ANISOTROPY_EXT);
}
GLenum MinFilter(const coreTexture& texture)
{
    return static_cast<GLenum>(Parameter(texture, GL_TEXTURE_MIN_FILTER));
}

const std::string TEXTURE_WARNING = "<span class=\"warning\">Texture <span class=\"data\">&#40;data/textures/";
}

TEST(coreTexture, DecodeTurnsEveryKindIntoRgbOrRgbaRows)
{
    for (const Kind& kind : Kinds())
    {
        SCOPED_TRACE(kind.name);
        const Bytes file = kind.png.Encode();
        SDL_Surface* surface = coreTexture::Decode(file.data(), static_cast<std::uint32_t>(file.size()), "png");
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        EXPECT_EQ(surface->w, kind.png.width);
        EXPECT_EQ(surface->h, kind.png.height);
        EXPECT_EQ(surface->format->format, kind.channels == 4 ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
        EXPECT_GE(surface->pitch, surface->w * kind.channels);
        EXPECT_EQ(Rows(surface), kind.pixels);
        SDL_FreeSurface(surface);
    }
}

TEST(coreTexture, DecodeRefusesWhatIsNoImage)
{
    Bytes valid = Kinds()[1].png.Encode();
    const Bytes truncated(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2));
    const Bytes text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    const Bytes zeroWidth = coreTestPng{0, 1, 6, 8, {}, {}, {}}.Encode();
    Bytes badCrc = valid;
    badCrc[29] ^= 0xFFu;   // inside the header's CRC
    // A 4x4 image whose data chunk claims 0x6A000035 bytes, cut off 65 bytes in (found by the
    // fuzz target): libpng went on inflating bytes read past the end for over a minute.
    const Bytes longChunk = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x06, 0x00, 0x00, 0x00, 0xA9, 0xF1, 0x9E,
        0x7E, 0x6A, 0x00, 0x00, 0x35, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x15, 0xC8, 0x41, 0x01, 0xC0,
        0x30, 0x00, 0x02, 0x31, 0x84, 0x21, 0x8C, 0x27, 0xA2, 0x70, 0x50, 0x11, 0x13, 0x31, 0x11, 0xDB,
        0x35, 0xCF, 0x48, 0xEA, 0x67, 0xF5, 0x8D, 0xFA, 0xCC, 0x3D, 0x92, 0x09, 0x13, 0x26, 0x7C, 0x23,
        0x44, 0x88, 0x10, 0xB9, 0x31, 0x62, 0xC4, 0x12, 0x91, 0xD3, 0x00, 0x00, 0x00, 0xCD, 0x00, 0x65,
        0xB5, 0xC7, 0x96, 0x52, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
    };
    // Every chunk whole, the closing one left out.
    const Bytes noEnd(valid.begin(), valid.end() - 12);
    for (const auto& [name, bytes] : {std::pair{"truncated", truncated}, {"text", text}, {"zero width", zeroWidth}, {"broken header checksum", badCrc}})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(coreTexture::Decode(bytes.data(), static_cast<std::uint32_t>(bytes.size()), "png"), nullptr);
    }
    // Refused by their layout, before the loader reads a byte past the end.
    for (const auto& [name, bytes] : {std::pair{"chunk longer than the file", longChunk}, {"no closing chunk", noEnd}})
    {
        SCOPED_TRACE(name);
        SDL_ClearError();
        EXPECT_EQ(coreTexture::Decode(bytes.data(), static_cast<std::uint32_t>(bytes.size()), "png"), nullptr);
        EXPECT_STREQ(SDL_GetError(), "Damaged PNG: a chunk runs past the end of the file, or the closing chunk is missing");
    }
    // Bytes after the closing chunk are no part of the image.
    Bytes trailing = valid;
    trailing.insert(trailing.end(), {0x00, 0x00, 0x10, 0x00, 'I', 'D', 'A', 'T'});
    SDL_Surface* decoded = coreTexture::Decode(trailing.data(), static_cast<std::uint32_t>(trailing.size()), "png");
    EXPECT_NE(decoded, nullptr) << SDL_GetError();
    SDL_FreeSurface(decoded);
    EXPECT_EQ(coreTexture::Decode(nullptr, 10u, "png"), nullptr);
    EXPECT_EQ(coreTexture::Decode(valid.data(), 0u, "png"), nullptr);
}

// The decoder is the one of the file's type: data of another format, or a header that claims
// more pixels than any texture holds, never reaches a loader that would trust it.
TEST(coreTexture, DecodeUsesOnlyTheLoaderOfTheType)
{
    const Bytes png = Kinds()[1].png.Encode();

    // Any case of the extension picks the PNG loader.
    for (const char* type : {"png", "PNG", "Png"})
    {
        SCOPED_TRACE(type);
        SDL_Surface* surface = coreTexture::Decode(png.data(), static_cast<std::uint32_t>(png.size()), type);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        SDL_FreeSurface(surface);
    }

    // A BMP decodes as "bmp" but not as "png", and the PNG not as "bmp" or as a type without a loader.
    SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0u, 2, 2, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(pixels, nullptr);
    SDL_RWops* memory = SDL_RWFromFP(tmpfile(), SDL_TRUE);
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(SDL_SaveBMP_RW(pixels, memory, 0), 0);
    SDL_FreeSurface(pixels);
    Bytes bmp(static_cast<std::size_t>(SDL_RWtell(memory)));
    SDL_RWseek(memory, 0, RW_SEEK_SET);
    ASSERT_EQ(SDL_RWread(memory, bmp.data(), 1u, bmp.size()), bmp.size());
    SDL_RWclose(memory);
    SDL_Surface* decoded = coreTexture::Decode(bmp.data(), static_cast<std::uint32_t>(bmp.size()), "bmp");
    ASSERT_NE(decoded, nullptr) << SDL_GetError();
    EXPECT_EQ(decoded->w, 2);
    SDL_FreeSurface(decoded);

    // A GIMP image whose header claims a size far beyond memory; its loader asks for it at once.
    const Bytes gimp = {
        0x67, 0x69, 0x6D, 0x70, 0x20, 0x78, 0x63, 0x66, 0x20, 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A,
        0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0x3B, 0x00, 0x00, 0x00, 0x5E, 0x2B, 0xB7, 0x01, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44,
        0x41, 0x54, 0x78, 0xDA, 0x00, 0xE0, 0x12, 0x91, 0xD3, 0x00, 0x00, 0x00, 0xCD, 0x00, 0x65, 0xB5,
        0xC7, 0x96, 0x52, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
    };
    const Bytes widest = coreTestPng{16384, 1, 2, 8, Bytes(16384u * 3u, 7u), {}, {}}.Encode();
    SDL_Surface* wide = coreTexture::Decode(widest.data(), static_cast<std::uint32_t>(widest.size()), "png");
    ASSERT_NE(wide, nullptr) << SDL_GetError();
    SDL_FreeSurface(wide);
    const Bytes claimsTooMuch = coreTestPng{16385, 1, 2, 8, Bytes(16385u * 3u, 7u), {}, {}}.Encode();
    const struct { const char* name; Bytes bytes; const char* type; } refused[] = {
        {"bmp as png", bmp, "png"},
        {"png as bmp", png, "bmp"},
        {"png as an unknown type", png, "xcf"},
        {"png without a type", png, ""},
        {"gimp image named png", gimp, "png"},
        {"png header beyond any texture", claimsTooMuch, "png"},
    };
    for (const auto& row : refused)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(coreTexture::Decode(row.bytes.data(), static_cast<std::uint32_t>(row.bytes.size()), row.type), nullptr);
    }
}

// The seeds of the texture fuzz target decode as their README says.
TEST(coreTexture, ShippedSeedsDecodeToTheirKinds)
{
    const struct { const char* file; int width, height, channels; Bytes first; } seeds[] = {
        {"rgb_3x2.png", 3, 2, 3, {1, 2, 3}},
        {"rgba_4x4.png", 4, 4, 4, {0, 0, 128, 255}},
        {"rgb_16bit.png", 1, 2, 3, {0x12, 0x56, 0x9A}},
        {"rgb_key.png", 2, 1, 4, {10, 20, 30, 0}},
        {"grey_1bit.png", 5, 1, 3, {255, 255, 255}},
        {"grey_16bit.png", 2, 2, 3, {0xAB, 0xAB, 0xAB}},
        {"grey_alpha.png", 2, 1, 4, {10, 10, 10, 20}},
        {"palette_4bit.png", 3, 1, 3, {4, 5, 6}},
        {"palette_transparent.png", 2, 2, 4, {10, 20, 30, 0}},
        {"palette_translucent.png", 2, 1, 4, {10, 20, 30, 128}},
    };
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE(seed.file);
        const Bytes file = coreReadBytes(std::string(VELLUNOR_TEST_DATA "/textures/") + seed.file);
        ASSERT_FALSE(file.empty());
        SDL_Surface* surface = coreTexture::Decode(file.data(), static_cast<std::uint32_t>(file.size()), "png");
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->w, seed.width);
        EXPECT_EQ(surface->h, seed.height);
        EXPECT_EQ(surface->format->BytesPerPixel, seed.channels);
        const Bytes rows = Rows(surface);
        EXPECT_EQ(Bytes(rows.begin(), rows.begin() + seed.channels), seed.first);
        SDL_FreeSurface(surface);
    }
}

// The texture holds exactly the decoded pixels, rows read by the surface's pitch, with the
// internal format that fits.
TEST(coreTexture, LoadUploadsEveryKindExactly)
{
    coreGLTestEngine engine;
    for (const bool unpackBuffer : {true, false})
    {
        const coreGLFlag flag(CORE_GL_FLAG(ARB_pixel_buffer_object), unpackBuffer);
        for (const Kind& kind : Kinds())
        {
            SCOPED_TRACE(testing::Message() << kind.name << (unpackBuffer ? ", through an unpack buffer" : ", from memory"));
            auto file = TextureFile("kind.png", kind.png.Encode());
            coreTexture texture;
            ASSERT_EQ(LoadFully(texture, file.get()), CORE_OK);
            EXPECT_EQ(texture.GetInternalFormat(), static_cast<std::uint32_t>(kind.channels == 4 ? GL_RGBA8 : GL_RGB8));
            EXPECT_EQ(texture.GetFormat(), static_cast<std::uint32_t>(kind.channels == 4 ? GL_RGBA : GL_RGB));
            EXPECT_EQ(texture.GetType(), static_cast<std::uint32_t>(GL_UNSIGNED_BYTE));
            EXPECT_EQ(texture.GetResolution().x, static_cast<float>(kind.png.width));
            EXPECT_EQ(coreReadTexture(texture.GetTexture(), texture.GetFormat(), kind.png.width, kind.png.height, kind.channels), kind.pixels);
            EXPECT_EQ(file->GetData(), nullptr);   // released after the upload
        }
    }
}

// Bad files end with their code and one warning that says why (the decoder's text, where
// the decoder failed), leave no GL texture and crash nothing. An empty file warns as well.
TEST(coreTexture, BadFilesLeaveTheTextureUnusable)
{
    coreGLTestEngine engine;
    const Bytes valid = Kinds()[0].png.Encode();
    const Bytes tooWide = coreTestPng{16385, 1, 0, 8, Bytes(16385u, 7u), {}, {}}.Encode();
    // The decoder's text: exact where this engine writes it, any where SDL_image does.
    const struct
    {
        const char* name;
        Bytes bytes;
        coreStatus status;
        const char* reason;
    } cases[] = {
        {"truncated.png", Bytes(valid.begin(), valid.begin() + 40), CORE_BAD_DATA, ""},
        {"text.png", {'h', 'e', 'l', 'l', 'o'}, CORE_BAD_DATA, "Not a png image"},
        {"zero_width.png", coreTestPng{0, 4, 2, 8, {}, {}, {}}.Encode(), CORE_BAD_DATA, ""},
        {"too_wide.png", tooWide, CORE_BAD_DATA, "Image larger than 16384 pixels a side"},
        {"empty.png", {}, CORE_FAILED_FILE, nullptr},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        auto file = TextureFile(row.name, row.bytes);
        coreTexture texture;
        EXPECT_EQ(texture.Load(file.get()), row.status);
        EXPECT_EQ(texture.GetTexture(), 0u);
        EXPECT_EQ(file->GetData(), nullptr);

        const std::string log = engine.Log();
        const std::string warning = TEXTURE_WARNING + row.name + "&#41;</span> could not be loaded";
        EXPECT_EQ(coreCount(log, warning), 1u);
        const std::size_t at = log.find(warning);
        if (at == std::string::npos) continue;
        const std::string rest = log.substr(at + warning.size(), log.find('\n', at) - at - warning.size());
        if (!row.reason)
        {
            EXPECT_EQ(rest, "</span><br />");
            continue;
        }
        const std::string open = " <span class=\"data\">&#40;SDL: ", close = "&#41;</span></span><br />";
        ASSERT_GT(rest.size(), open.size() + close.size()) << rest;
        EXPECT_EQ(rest.substr(0u, open.size()), open);
        EXPECT_EQ(rest.substr(rest.size() - close.size()), close);
        const std::string reason = rest.substr(open.size(), rest.size() - open.size() - close.size());
        if (*row.reason)
        {
            EXPECT_EQ(reason, row.reason);
        }
        else
        {
            EXPECT_FALSE(reason.empty());
        }
    }

    coreTexture texture;
    EXPECT_EQ(texture.Load(nullptr), CORE_BAD_ARGUMENT);
    EXPECT_EQ(texture.Unload(), CORE_BAD_STATE);

    // Through the resource manager a missing file fails in its first pass and stays failed.
    coreResourcePtr<coreTexture> missing(Core::ResourceManager->Load<coreTexture>("missing.png", true, "data/textures/missing.png"));
    engine.Frame();
    EXPECT_EQ(missing.GetStatus(), CORE_FAILED_FILE);
    // The file has said so already.
    EXPECT_EQ(engine.Log().find(TEXTURE_WARNING + "missing.png"), std::string::npos);
    EXPECT_NE(engine.Log().find("File <span class=\"data\">&#40;data/textures/missing.png&#41;</span> could not be opened"), std::string::npos);
    EXPECT_TRUE(missing.IsUsable());
    coreTexture::Enable(0u, missing.Get());
    EXPECT_EQ(UnitBinding(0u), 0);
}

TEST(coreTexture, LevelsAndSizeEstimate)
{
    coreGLTestEngine engine;
    // The filter of other renderers; the software renderer's is held to one level (below).
    Core::Graphics->SetMipmapFilter(GL_LINEAR_MIPMAP_LINEAR);
    coreTestPng png{256, 256, 6, 8, Bytes(256u * 256u * 4u, 200u), {}, {}};
    auto file = TextureFile("big.png", png.Encode());
    coreTexture texture;
    ASSERT_EQ(LoadFully(texture, file.get()), CORE_OK);
    EXPECT_EQ(texture.GetLevels(), 9u);
    EXPECT_EQ(texture.GetSize(), 256u * 256u * 4u * 4u / 3u);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_MIN_FILTER), static_cast<float>(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_MAG_FILTER), static_cast<float>(GL_LINEAR));
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_S), static_cast<float>(GL_REPEAT));
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_T), static_cast<float>(GL_REPEAT));
    EXPECT_NE(engine.Log().find(coreUtility::Print("Texture <span class=\"data\">&#40;data/textures/big.png:%u&#41;</span> loaded", texture.GetTexture())), std::string::npos);

    const struct { std::uint32_t width, height, levels; } sizes[] = {{1024u, 512u, 11u}, {1u, 1u, 1u}, {3u, 1000u, 10u}, {2048u, 2048u, 12u}};
    for (const auto& row : sizes)
    {
        coreTexture created;
        created.Create(row.width, row.height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, true);
        EXPECT_EQ(created.GetLevels(), row.levels) << row.width << " x " << row.height;
    }

    // Without mipmap generation there is one level, and the size is the pixel data alone.
    const coreGLFlag flag(CORE_GL_FLAG(EXT_framebuffer_object), false);
    coreTexture flat;
    ASSERT_EQ(LoadFully(flat, TextureFile("flat.png", Kinds()[0].png.Encode()).get()), CORE_OK);
    EXPECT_EQ(flat.GetLevels(), 1u);
    EXPECT_EQ(flat.GetSize(), 3u * 2u * 3u);
    EXPECT_EQ(Parameter(flat, GL_TEXTURE_MIN_FILTER), static_cast<float>(GL_LINEAR));
}

// With fences the first load returns CORE_PENDING until the GPU has passed the upload; then
// CORE_OK once, and CORE_BAD_STATE after. Without fences the first load is CORE_OK.
TEST(coreTexture, LoadFinishesBehindItsFence)
{
    coreGLTestEngine engine;
    const bool hasSync = GLEW_ARB_sync;
    for (const bool fences : {true, false})
    {
        if (fences && !hasSync) continue;
        SCOPED_TRACE(fences ? "with fences" : "without fences");
        const coreGLFlag flag(CORE_GL_FLAG(ARB_sync), fences);
        auto file = TextureFile("fenced.png", Kinds()[1].png.Encode());
        coreTexture texture;
        if (fences)
        {
            coreGLSpy<&__glewClientWaitSync> wait;
            wait.SetHook([](GLsync, GLbitfield, GLuint64) { return static_cast<GLenum>(GL_TIMEOUT_EXPIRED); });
            for (int i = 0; i < 3; ++i) EXPECT_EQ(texture.Load(file.get()), CORE_PENDING);
            EXPECT_EQ(std::get<1>(wait.GetCalls()[0]), static_cast<GLbitfield>(GL_SYNC_FLUSH_COMMANDS_BIT));
            EXPECT_EQ(std::get<2>(wait.GetCalls()[0]), 0u);
            glFinish();
            EXPECT_EQ(texture.Load(file.get()), CORE_PENDING);
        }
        else
        {
            EXPECT_EQ(texture.Load(file.get()), CORE_OK);
        }
        glFinish();
        if (fences)
        {
            EXPECT_EQ(texture.Load(file.get()), CORE_OK);
        }
        EXPECT_EQ(texture.Load(file.get()), CORE_BAD_STATE);
        EXPECT_NE(texture.GetTexture(), 0u);
    }
}

// In the load passes: the first uploads and leaves the handle pending behind its fence, a later
// one finds the fence passed.
TEST(coreTexture, FencedUploadNeedsASecondPass)
{
    coreGLTestEngine engine;
    if (!GLEW_ARB_sync) GTEST_SKIP() << "no fences on this context";
    std::filesystem::create_directories("data/textures");
    coreWriteBytes("data/textures/passes.png", Kinds()[1].png.Encode());
    coreResourcePtr<coreTexture> texture(Core::ResourceManager->Load<coreTexture>("passes.png", true, "data/textures/passes.png"));
    EXPECT_EQ(texture.GetStatus(), CORE_PENDING);
    Core::ResourceManager->UpdateResources();
    EXPECT_NE(texture->GetTexture(), 0u);
    EXPECT_EQ(texture.GetStatus(), CORE_PENDING);
    glFinish();
    Core::ResourceManager->UpdateResources();
    EXPECT_EQ(texture.GetStatus(), CORE_OK);
}

TEST(coreTexture, AnisotropyFollowsTheConfigurationWithinTheDriversRange)
{
    coreGLTestEngine engine;
    if (!GLEW_EXT_texture_filter_anisotropic) GTEST_SKIP() << "no anisotropic filtering";
    GLfloat maximum = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
    // The driver's whole range, also on the software renderer that is held to 1 by default.
    ASSERT_NE(Core::Graphics, nullptr);
    Core::Graphics->SetMaxAnisotropy(maximum);

    // Every creation reads the value again; the first finds it missing and writes 4 back.
    const struct { int value; float expected; } cases[] = {{-1, std::min(4.0f, maximum)}, {16, std::min(16.0f, maximum)}, {1000, maximum}, {0, 1.0f}, {-3, 1.0f}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.value);
        if (row.value != -1) Core::Config->SetInt("Graphics", "TextureFilter", row.value);
        coreTexture mipmapped, plain;
        mipmapped.Create(8u, 8u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, true);
        plain.Create(8u, 8u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, false);
        EXPECT_FLOAT_EQ(Anisotropy(mipmapped), row.expected);
        EXPECT_FLOAT_EQ(Anisotropy(plain), 1.0f);
        if (row.value == -1)
        {
            ASSERT_EQ(Core::Config->Save(), CORE_OK);
            EXPECT_NE(engine.Config().find("TextureFilter = 4"), std::string::npos);
        }
    }
}

// The software renderer's reductions are named in one line, multisampling only where the
// configuration asked for it (2 samples by default).
TEST(coreTexture, SoftwareRendererGetsNoAnisotropicOrTrilinearFiltering)
{
    const struct
    {
        const char* graphics;
        const char* line;
    } cases[] = {
        {"", "Software renderer: multisampling, anisotropic and trilinear texture filtering left off, idle frames held at 24 Hz"},
        {"AntiAliasing = 0", "Software renderer: anisotropic and trilinear texture filtering left off, idle frames held at 24 Hz"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.graphics);
        coreGLTestEngine engine(coreGLTestOptions().Graphics(row.graphics));
        if (!GLEW_EXT_texture_filter_anisotropic) GTEST_SKIP() << "no anisotropic filtering";
        GLfloat maximum = 0.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
        const bool software = std::strstr(reinterpret_cast<const char*>(glGetString(GL_RENDERER)), "llvmpipe") != nullptr;
        const std::string log = engine.Log();

        Core::Config->SetInt("Graphics", "TextureFilter", 16);
        coreTexture texture, plain;
        texture.Create(8u, 8u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, true);
        plain.Create(8u, 8u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, false);
        EXPECT_EQ(MinFilter(plain), GL_LINEAR);
        if (software)
        {
            EXPECT_FLOAT_EQ(Core::Graphics->GetMaxAnisotropy(), 1.0f);
            EXPECT_FLOAT_EQ(Anisotropy(texture), 1.0f);
            EXPECT_EQ(MinFilter(texture), GL_LINEAR_MIPMAP_NEAREST);
            EXPECT_EQ(Core::System->GetIdleFrameRate(), 24);
            EXPECT_NE(log.find(row.line), std::string::npos) << log;
        }
        else
        {
            EXPECT_FLOAT_EQ(Core::Graphics->GetMaxAnisotropy(), std::max(maximum, 1.0f));
            EXPECT_FLOAT_EQ(Anisotropy(texture), std::min(16.0f, maximum));
            EXPECT_EQ(MinFilter(texture), GL_LINEAR_MIPMAP_LINEAR);
            EXPECT_EQ(Core::System->GetIdleFrameRate(), 0);
        }
        EXPECT_EQ(log.find("Software renderer") != std::string::npos, software) << log;

        // Another renderer's trilinear filter, as the graphics interface leaves it there.
        Core::Graphics->SetMipmapFilter(GL_LINEAR_MIPMAP_LINEAR);
        coreTexture other;
        other.Create(8u, 8u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, true);
        EXPECT_EQ(MinFilter(other), GL_LINEAR_MIPMAP_LINEAR);
    }
}

TEST(coreTexture, EnablingTheBoundTextureIssuesNoGLCall)
{
    coreGLTestEngine engine;
    coreTexture first, second;
    first.Create(4u, 4u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, false);
    second.Create(4u, 4u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, false);
    const bool hasDirect = GLEW_ARB_direct_state_access;
    for (const bool direct : {true, false})
    {
        if (direct && !hasDirect) continue;
        SCOPED_TRACE(direct ? "direct state access" : "active unit and bind");
        const coreGLFlag flag(CORE_GL_FLAG(ARB_direct_state_access), direct);
        coreGLSpy<&__glewBindTextureUnit> bindUnit;
        coreGLSpy<&__glewActiveTexture> active;

        coreTexture::Enable(3u, &first);
        coreTexture::Enable(3u, &first);
        EXPECT_EQ(UnitBinding(3u), static_cast<GLint>(first.GetTexture()));
        coreTexture::Enable(3u, &second);
        coreTexture::Enable(1u, &second);
        coreTexture::Enable(1u, &second);
        EXPECT_EQ(UnitBinding(3u), static_cast<GLint>(second.GetTexture()));
        EXPECT_EQ(UnitBinding(1u), static_cast<GLint>(second.GetTexture()));
        coreTexture::Enable(1u, nullptr);
        coreTexture::Enable(1u, nullptr);
        EXPECT_EQ(UnitBinding(1u), 0);

        // Four real binds: first and second on unit 3, second and none on unit 1. Each of the
        // four read-backs switches the active unit twice.
        EXPECT_EQ(bindUnit.GetCount(), direct ? 4 : 0);
        EXPECT_EQ(active.GetCount(), (direct ? 0 : 2) + 4 * 2);
        coreTexture::Enable(3u, nullptr);
    }
}

TEST(coreTexture, UnloadUnbindsItFromEveryUnit)
{
    coreGLTestEngine engine;
    auto file = TextureFile("bound.png", Kinds()[1].png.Encode());
    coreTexture texture, other;
    ASSERT_EQ(LoadFully(texture, file.get()), CORE_OK);
    other.Create(2u, 2u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, false);
    coreTexture::Enable(0u, &texture);
    coreTexture::Enable(2u, &texture);
    coreTexture::Enable(1u, &other);

    EXPECT_EQ(texture.Unload(), CORE_OK);
    EXPECT_EQ(UnitBinding(0u), 0);
    EXPECT_EQ(UnitBinding(2u), 0);
    EXPECT_EQ(UnitBinding(1u), static_cast<GLint>(other.GetTexture()));
    EXPECT_EQ(texture.GetTexture(), 0u);
    EXPECT_EQ(texture.GetLevels(), 0u);
    EXPECT_EQ(texture.GetSize(), 0u);
    EXPECT_TRUE(texture.GetName().empty());
    EXPECT_NE(engine.Log().find("Texture <span class=\"data\">&#40;data/textures/bound.png&#41;</span> unloaded"), std::string::npos);

    // A private texture, made and filled by its owner, writes no line.
    EXPECT_EQ(other.Unload(), CORE_OK);
    EXPECT_EQ(coreCount(engine.Log(), "unloaded"), 1u);
}

TEST(coreTexture, PrivateTextureIsFilledByModify)
{
    coreGLTestEngine engine;
    coreTexture texture;
    texture.Modify(0u, 0u, 1u, 1u, 4u, "abc");   // nothing created: nothing happens

    const bool hasBuffer = GLEW_ARB_pixel_buffer_object;
    for (const bool unpackBuffer : {true, false})
    {
        if (unpackBuffer && !hasBuffer) continue;
        const coreGLFlag flag(CORE_GL_FLAG(ARB_pixel_buffer_object), unpackBuffer);
        texture.Create(4u, 2u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, false);
        EXPECT_TRUE(texture.GetName().empty());
        const Bytes zeros(4u * 2u * 4u, 0u);
        texture.Modify(0u, 0u, 4u, 2u, static_cast<std::uint32_t>(zeros.size()), zeros.data());
        const Bytes patch = {1, 2, 3, 4, 5, 6, 7, 8};
        texture.Modify(1u, 1u, 2u, 1u, 8u, patch.data());

        Bytes expected = zeros;
        std::copy(patch.begin(), patch.end(), expected.begin() + (4 + 1) * 4);
        EXPECT_EQ(coreReadTexture(texture.GetTexture(), GL_RGBA, 4, 2, 4), expected) << (unpackBuffer ? "through an unpack buffer" : "from memory");
    }

    // A zero size is refused with a warning and makes no texture.
    texture.Create(0u, 16u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, true);
    EXPECT_EQ(texture.GetTexture(), 0u);
    EXPECT_NE(engine.Log().find("Texture could not be created <span class=\"data\">&#40;0 x 16 pixels&#41;</span>"), std::string::npos);
}

// Uploads share one unpack buffer per thread: they create and delete nothing, so the bind caches
// keep what they know and binding again what is bound costs no GL call. Each upload gives the
// buffer fresh storage of its own size and lets go of it afterwards, so no copy of the pixels
// stays beside the texture. Nothing reads from the buffer after an upload.
TEST(coreTexture, UploadsReuseOneUnpackBufferAndDeleteNothing)
{
    coreGLTestEngine engine;
    if (!GLEW_ARB_pixel_buffer_object) GTEST_SKIP() << "no pixel buffer objects";
    coreTexture texture;
    texture.Create(64u, 64u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, false);
    coreDataBuffer vertices;
    vertices.Create(GL_ARRAY_BUFFER, 64u, nullptr, CORE_BUFFER_STATIC);

    // The first upload makes the buffer.
    const Bytes first(4u * 4u * 4u, 1u);
    texture.Modify(0u, 0u, 4u, 4u, static_cast<std::uint32_t>(first.size()), first.data());
    coreDataBuffer::Bind(GL_ARRAY_BUFFER, vertices.GetBuffer());

    const unsigned epoch = coreGLDeleteEpoch();
    coreGLSpy<&__glewGenBuffers> creates;
    coreGLSpy<&__glewDeleteBuffers> deletes;
    coreGLSpy<&__glewBindBuffer> binds;
    coreGLSpy<&__glewBufferData> stores;
    const struct
    {
        std::uint32_t side;
        std::uint8_t value;
    } uploads[] = {{64u, 2u}, {16u, 3u}, {64u, 4u}, {4u, 5u}};
    for (const auto& upload : uploads)
    {
        const Bytes pixels(upload.side * upload.side * 4u, upload.value);
        texture.Modify(0u, 0u, upload.side, upload.side, static_cast<std::uint32_t>(pixels.size()), pixels.data());
    }
    EXPECT_EQ(creates.GetCount(), 0);
    EXPECT_EQ(deletes.GetCount(), 0);
    EXPECT_EQ(coreGLDeleteEpoch(), epoch);

    // Each upload binds the buffer and unbinds it, storing its own pixels and then nothing.
    ASSERT_EQ(binds.GetCount(), 8);
    for (const auto& [target, buffer] : binds.GetCalls()) EXPECT_EQ(target, static_cast<GLenum>(GL_PIXEL_UNPACK_BUFFER));
    const GLuint unpack = std::get<1>(binds.GetCalls()[0]);
    EXPECT_NE(unpack, 0u);
    for (std::size_t i = 0u; i < 8u; ++i) EXPECT_EQ(std::get<1>(binds.GetCalls()[i]), i % 2u ? 0u : unpack) << i;
    if (GLEW_ARB_direct_state_access)
    {
        GLint kept = -1;
        glGetNamedBufferParameteriv(unpack, GL_BUFFER_SIZE, &kept);
        EXPECT_EQ(kept, 0);
    }
    const auto stored = stores.GetCalls();
    EXPECT_EQ(stored.size(), 8u);
    for (std::size_t i = 0u; i < 4u && 2u * i + 1u < stored.size(); ++i)
    {
        const auto& [target, size, data, usage] = stored[2u * i];
        EXPECT_EQ(size, static_cast<GLsizeiptr>(uploads[i].side * uploads[i].side * 4u)) << i;
        EXPECT_NE(data, nullptr) << i;
        EXPECT_EQ(std::get<1>(stored[2u * i + 1u]), 0) << i;
    }
    GLint bound = -1;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    // The array buffer is still known to be bound.
    binds.Clear();
    coreDataBuffer::Bind(GL_ARRAY_BUFFER, vertices.GetBuffer());
    EXPECT_EQ(binds.GetCount(), 0);

    Bytes expected(64u * 64u * 4u, 4u);
    for (std::size_t y = 0u; y < 4u; ++y) std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(y * 64u * 4u), 4u * 4u, 5u);
    EXPECT_EQ(coreReadTexture(texture.GetTexture(), GL_RGBA, 64, 64, 4), expected);

    // Storage without data reads client memory (none), not the buffer.
    const coreGLFlag flag(CORE_GL_FLAG(ARB_texture_storage), false);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    coreTexture large;
    large.Create(256u, 256u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, false);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The comparison mode reaches the shadow texture also when the cache finds it on unit 0
// already while another unit is the active one.
TEST(coreTexture, ShadowSamplingSetsTheModeOfTheGivenTexture)
{
    coreGLTestEngine engine;
    coreTexture shadow, other;
    shadow.Create(16u, 16u, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_CLAMP_TO_EDGE, false);
    other.Create(16u, 16u, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_CLAMP_TO_EDGE, false);
    const bool hasDirect = GLEW_ARB_direct_state_access;
    for (const bool direct : {false, true})
    {
        if (direct && !hasDirect) continue;
        SCOPED_TRACE(direct ? "direct state access" : "active unit and bind");
        const coreGLFlag flag(CORE_GL_FLAG(ARB_direct_state_access), direct);
        for (const bool bound : {true, false})
        {
            SCOPED_TRACE(bound ? "bound to unit 0 before" : "not bound before");
            coreTexture::Enable(0u, nullptr);
            coreTexture::Enable(3u, nullptr);
            if (bound) coreTexture::Enable(0u, &shadow);
            coreTexture::Enable(3u, &other);

            coreTexture::EnableShadowSampling(&shadow, true);
            EXPECT_EQ(Parameter(shadow, GL_TEXTURE_COMPARE_MODE), static_cast<float>(GL_COMPARE_R_TO_TEXTURE));
            EXPECT_EQ(Parameter(shadow, GL_TEXTURE_COMPARE_FUNC), static_cast<float>(GL_GEQUAL));
            EXPECT_EQ(Parameter(other, GL_TEXTURE_COMPARE_MODE), static_cast<float>(GL_NONE));
            EXPECT_EQ(Parameter(other, GL_TEXTURE_COMPARE_FUNC), static_cast<float>(GL_LEQUAL));
            EXPECT_EQ(UnitBinding(0u), static_cast<GLint>(shadow.GetTexture()));
            EXPECT_EQ(UnitBinding(3u), static_cast<GLint>(other.GetTexture()));

            coreTexture::Enable(3u, &other);
            coreTexture::EnableShadowSampling(&shadow, false);
            EXPECT_EQ(Parameter(shadow, GL_TEXTURE_COMPARE_MODE), static_cast<float>(GL_NONE));
            EXPECT_EQ(Parameter(other, GL_TEXTURE_COMPARE_MODE), static_cast<float>(GL_NONE));
        }
    }
    coreTexture::Enable(3u, nullptr);
    coreTexture::Enable(0u, nullptr);
}

// The resource thread decodes and uploads; the handle becomes CORE_OK only after the fence, and
// the main thread then draws from the texture the other context made.
TEST(coreTexture, ResourceThreadLoadsBehindTheFence)
{
    coreGLTestEngine engine(coreGLTestOptions().Thread(true));
    ASSERT_NE(Core::Graphics->GetResourceContext(), nullptr);
    engine.WaitForResourceThread();
    if (!GLEW_ARB_sync) GTEST_SKIP() << "no fences on this context";

    std::atomic<bool> hold = true;
    coreGLSpy<&__glewClientWaitSync> wait;
    wait.SetHook([&](GLsync sync, GLbitfield flags, GLuint64 timeout) { return hold.load() ? static_cast<GLenum>(GL_TIMEOUT_EXPIRED) : wait.CallOriginal(sync, flags, timeout); });

    std::filesystem::create_directories("data/textures");
    coreWriteBytes("data/textures/thread.png", Kinds()[1].png.Encode());
    coreResourcePtr<coreTexture> texture(Core::ResourceManager->Load<coreTexture>("thread.png", true, "data/textures/thread.png"));
    ASSERT_TRUE(engine.FramesUntil([&] { return texture->GetTexture() != 0u && wait.GetCount() >= 3; }));
    EXPECT_EQ(texture.GetStatus(), CORE_PENDING);
    EXPECT_FALSE(texture.IsUsable());

    hold = false;
    ASSERT_TRUE(engine.FramesUntil([&] { return texture.IsUsable(); }));
    EXPECT_EQ(texture.GetStatus(), CORE_OK);
    EXPECT_EQ(coreReadTexture(texture->GetTexture(), GL_RGBA, 2, 2, 4), Kinds()[1].pixels);

    const std::string log = engine.Log();
    const std::size_t at = log.find(coreUtility::Print("Texture <span class=\"data\">&#40;data/textures/thread.png:%u&#41;</span> loaded", texture->GetTexture()));
    ASSERT_NE(at, std::string::npos);
    const std::size_t start = log.rfind('\n', at) + 1u;
    EXPECT_NE(log.substr(start, at - start).find("<span class=\"thread2\">"), std::string::npos) << log.substr(start, at - start);
}

// The resource thread unloads a texture the main thread has bound and loads another that gets
// the same name: the main thread's bind of the new one is issued for real, so unit 0 then holds
// the new contents, not the old object the main context kept alive.
TEST(coreTexture, NameReusedByTheOtherThreadIsBoundForReal)
{
    coreGLTestEngine engine(coreGLTestOptions().Thread(true));
    ASSERT_NE(Core::Graphics->GetResourceContext(), nullptr);
    engine.WaitForResourceThread();
    // Names are taken from glCreateTextures only with direct state access; glGenTextures is no
    // entry point a test can replace.
    if (!GLEW_ARB_direct_state_access) GTEST_SKIP() << "no replaceable entry point that hands out texture names";

    auto texture = std::make_shared<coreTexture>();
    auto step = std::make_shared<std::atomic<int>>(0);
    const Bytes oldPixels = {1, 1, 1, 1}, newPixels = {9, 9, 9, 9};
    Core::ResourceManager->AttachFunction([=] {
        texture->Create(1u, 1u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, false);
        texture->Modify(0u, 0u, 1u, 1u, 4u, oldPixels.data());
        glFinish();
        step->store(1);
        return 0;
    });
    ASSERT_TRUE(engine.FramesUntil([&] { return step->load() == 1; }));
    const GLuint name = texture->GetTexture();
    coreTexture::Enable(0u, texture.get());

    // The driver hands the freed name out again (a compatibility context makes the object when
    // the name is first bound).
    coreGLSpy<&__glewCreateTextures> create;
    create.SetHook([&](GLenum target, GLsizei count, GLuint* names) {
        std::fill(names, names + count, name);
        glBindTexture(target, name);
    });
    Core::ResourceManager->AttachFunction([=] {
        // Uploads from memory, so that the texture's own deletion is the only one.
        const coreGLFlag flag(CORE_GL_FLAG(ARB_pixel_buffer_object), false);
        texture->Unload();
        glFinish();
        texture->Create(1u, 1u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, false);
        texture->Modify(0u, 0u, 1u, 1u, 4u, newPixels.data());
        glFinish();
        step->store(2);
        return 0;
    });
    ASSERT_TRUE(engine.CountFramesUntil([&] { return step->load() == 2; }));
    ASSERT_EQ(texture->GetTexture(), name);

    coreTexture::Enable(0u, texture.get());
    Bytes pixel(4u);
    glActiveTexture(GL_TEXTURE0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(pixel, newPixels);

    coreTexture::Enable(0u, nullptr);
    Core::ResourceManager->AttachFunction([=] {
        texture->Unload();
        step->store(3);
        return 0;
    });
    ASSERT_TRUE(engine.FramesUntil([&] { return step->load() == 3; }));
}
