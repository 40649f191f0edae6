// Tests of the game's data set in the generated game folder: every registered file is there and
// decodes, and every resource name the game's code asks for is registered (a misspelled or
// unregistered name would only give an empty handle at run time, so the check is made here).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include "engine/audio/coreOggStream.h"
#include "engine/audio/coreSound.h"
#include "engine/foundation/coreImage.h"
#include "engine/graphics/coreImport.h"
#include "game/InitResources.h"
#include "tests/support/coreTestSupport.h"

namespace
{
const std::filesystem::path GAME_DATA = std::filesystem::path(VELLUNOR_GAME_DIR) / "data";

std::string DataPath(const char* folder, const char* name)
{
    return (GAME_DATA / folder / name).string();
}

// What a resource name in the game's code is, by its ending.
enum class cNameKind
{
    MODEL,
    TEXTURE,
    SOUND,
    FONT,
    PROGRAM,
    SHADER,
    MUSIC,
};

bool EndsWith(const std::string& text, const char* tail)
{
    const std::size_t length = std::strlen(tail);
    return text.size() > length && text.compare(text.size() - length, length, tail) == 0;
}

bool KindOf(const std::string& literal, cNameKind* kind)
{
    static const std::pair<const char*, cNameKind> TAILS[] = {
        {".md5mesh", cNameKind::MODEL},
        {".png", cNameKind::TEXTURE},
        {".wav", cNameKind::SOUND},
        {".ttf", cNameKind::FONT},
        {"_program", cNameKind::PROGRAM},
        {".vert", cNameKind::SHADER},
        {".frag", cNameKind::SHADER},
        {".ogg", cNameKind::MUSIC},
    };
    for (const auto& [tail, found] : TAILS)
    {
        if (!EndsWith(literal, tail)) continue;
        *kind = found;
        return true;
    }
    return false;
}

std::map<cNameKind, std::set<std::string>> RegisteredNames()
{
    std::map<cNameKind, std::set<std::string>> names;
    for (const char* name : RESOURCE_MODELS) names[cNameKind::MODEL].insert(name);
    for (const char* name : RESOURCE_TEXTURES) names[cNameKind::TEXTURE].insert(name);
    for (const char* name : RESOURCE_SOUNDS) names[cNameKind::SOUND].insert(name);
    for (const char* name : RESOURCE_FONTS) names[cNameKind::FONT].insert(name);
    for (const cShaderEntry& shader : RESOURCE_SHADERS) names[cNameKind::SHADER].insert(shader.name);
    for (const cProgramEntry& program : RESOURCE_PROGRAMS) names[cNameKind::PROGRAM].insert(program.name);
    // The engine defines its own default programs on first use (labels, plain 2D objects).
    names[cNameKind::PROGRAM].insert("default_label_program");
    names[cNameKind::PROGRAM].insert("default_2d_program");
    return names;
}

// The string literals of a source text that name a resource, each checked: a bare name must be
// registered under its kind; a path (with a "/") is a file the game opens directly and must
// exist below the game folder. Literals with a format ("%") cannot be resolved and are left out.
// Returns one line per fault.
std::vector<std::string> CheckSource(const std::string& file, const std::string& text, std::size_t* found)
{
    static const std::regex LITERAL(R"re("((?:[^"\\\n]|\\.)*)")re");
    const std::map<cNameKind, std::set<std::string>> registered = RegisteredNames();

    std::vector<std::string> faults;
    for (std::sregex_iterator it(text.begin(), text.end(), LITERAL), end; it != end; ++it)
    {
        const std::string literal = (*it)[1].str();
        cNameKind kind = cNameKind::MODEL;
        if (!KindOf(literal, &kind) || literal.find('%') != std::string::npos) continue;
        ++*found;

        if (literal.find('/') != std::string::npos)
        {
            if (!std::filesystem::is_regular_file(std::filesystem::path(VELLUNOR_GAME_DIR) / literal)) faults.push_back(file + ": \"" + literal + "\" is not in the game folder");
        }
        else if (kind == cNameKind::MUSIC || !registered.at(kind).count(literal))
            faults.push_back(file + ": \"" + literal + "\" is not registered");
    }
    return faults;
}
}

// Every model parses with the engine's md5mesh reader and gives triangles.
TEST(cGameData, EveryRegisteredModelParses)
{
    coreImportMesh mesh;
    for (const char* name : RESOURCE_MODELS)
    {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = coreReadBytes(DataPath("models", name));
        ASSERT_FALSE(bytes.empty()) << "missing or empty";
        EXPECT_EQ(ImportMD5(bytes.data(), bytes.size(), &mesh), CORE_OK);
        EXPECT_FALSE(mesh.vertices.empty());
        EXPECT_GE(mesh.indices.size(), 3u);
    }
}

// Every texture is an 8-bit RGB or RGBA PNG (by its header) and decodes with the engine's loader
// into a 24- or 32-bit surface.
TEST(cGameData, EveryRegisteredTextureIsA24Or32BitPng)
{
    for (const char* name : RESOURCE_TEXTURES)
    {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = coreReadBytes(DataPath("textures", name));
        ASSERT_GE(bytes.size(), 33u) << "missing or too short";
        ASSERT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8u), 0);
        ASSERT_EQ(std::memcmp(bytes.data() + 12, "IHDR", 4u), 0);
        EXPECT_EQ(bytes[24], 8u) << "bit depth";
        EXPECT_TRUE(bytes[25] == 2u || bytes[25] == 6u) << "colour type " << int(bytes[25]);

        SDL_Surface* surface = coreDecodeImage(bytes.data(), bytes.size(), "png");
        ASSERT_NE(surface, nullptr);
        EXPECT_TRUE(surface->format->BitsPerPixel == 24u || surface->format->BitsPerPixel == 32u);
        EXPECT_GT(surface->w, 0);
        EXPECT_GT(surface->h, 0);
        SDL_FreeSurface(surface);
    }
}

// Every sound is a PCM WAVE file that OpenAL has a buffer format for.
TEST(cGameData, EveryRegisteredSoundIsPcmWave)
{
    for (const char* name : RESOURCE_SOUNDS)
    {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = coreReadBytes(DataPath("sounds", name));
        ASSERT_FALSE(bytes.empty()) << "missing or empty";
        coreWaveData wave;
        ASSERT_EQ(coreSound::ReadWave(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &wave), CORE_WAVE_OK);
        EXPECT_NE(coreSound::BufferFormat(wave.format), 0);
        EXPECT_GT(wave.size, 0u);
    }
}

// The font opens and has every character the game prints (upper and lower case, digits and the
// signs of the HUD, popups and menu).
TEST(cGameData, TheFontOpensWithTheGlyphsTheGamePrints)
{
    ASSERT_EQ(TTF_Init(), 0);
    for (const char* name : RESOURCE_FONTS)
    {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = coreReadBytes(DataPath("fonts", name));
        ASSERT_FALSE(bytes.empty()) << "missing or empty";
        TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, 32);
        ASSERT_NE(font, nullptr) << TTF_GetError();
        const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:!?-+<>()/%'";
        for (const char character : characters) EXPECT_TRUE(TTF_GlyphIsProvided(font, static_cast<Uint16>(character))) << "'" << character << "'";
        TTF_CloseFont(font);
    }
    TTF_Quit();
}

// Three music tracks, each an Ogg Vorbis stream that opens and lasts.
TEST(cGameData, ThreeMusicTracksOpen)
{
    std::vector<std::filesystem::path> tracks;
    if (std::filesystem::is_directory(GAME_DATA / "music"))
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(GAME_DATA / "music"))
            if (entry.path().extension() == ".ogg") tracks.push_back(entry.path());
    ASSERT_EQ(tracks.size(), 3u);

    for (const std::filesystem::path& track : tracks)
    {
        SCOPED_TRACE(track.string());
        const std::vector<std::uint8_t> bytes = coreReadBytes(track.string());
        coreOggStream stream;
        ASSERT_EQ(stream.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size())), 0);
        EXPECT_GE(stream.GetTotalTime(), 90.0);
    }
}

// Every shader file the registration names, and the global code, are in the game folder.
TEST(cGameData, EveryShaderFileIsInTheGameFolder)
{
    EXPECT_TRUE(std::filesystem::is_regular_file(GAME_DATA / "shaders" / "global.glsl"));
    for (const cShaderEntry& shader : RESOURCE_SHADERS)
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(VELLUNOR_GAME_DIR) / shader.file)) << shader.file;
}

// The registration itself: every program's shaders are registered, every shader serves a
// program, and no name is registered twice within its kind.
TEST(cGameData, TheRegistrationIsConsistent)
{
    std::set<std::string> shaders;
    for (const cShaderEntry& shader : RESOURCE_SHADERS) EXPECT_TRUE(shaders.insert(shader.name).second) << shader.name;

    std::set<std::string> attached;
    std::set<std::string> programs;
    for (const cProgramEntry& program : RESOURCE_PROGRAMS)
    {
        EXPECT_TRUE(programs.insert(program.name).second) << program.name;
        EXPECT_TRUE(shaders.count(program.vertexShader)) << program.name;
        EXPECT_TRUE(shaders.count(program.fragmentShader)) << program.name;
        EXPECT_TRUE(EndsWith(program.vertexShader, ".vert")) << program.name;
        EXPECT_TRUE(EndsWith(program.fragmentShader, ".frag")) << program.name;
        attached.insert(program.vertexShader);
        attached.insert(program.fragmentShader);
    }
    EXPECT_EQ(attached, shaders);

    std::set<std::string> files(RESOURCE_MODELS.begin(), RESOURCE_MODELS.end());
    EXPECT_EQ(files.size(), RESOURCE_MODELS.size());
    files = std::set<std::string>(RESOURCE_TEXTURES.begin(), RESOURCE_TEXTURES.end());
    EXPECT_EQ(files.size(), RESOURCE_TEXTURES.size());
    files = std::set<std::string>(RESOURCE_SOUNDS.begin(), RESOURCE_SOUNDS.end());
    EXPECT_EQ(files.size(), RESOURCE_SOUNDS.size());
}

// The check of the game's code finds what it must: registered names pass, and a misspelled
// name, a name of the wrong kind and a path to a missing file are reported; formats are left
// alone.
TEST(cGameData, TheSourceCheckReportsUnregisteredNames)
{
    const char* const cases[][2] = {
        {R"(SetTexture(0u, "rock.png"); SetProgram("rock_program");)", ""},
        {R"(DefineModel("rock.md5mesh"); Load<coreSound>("clink.wav");)", ""},
        {R"(SetTexture(0u, "rock_texture.png");)", "\"rock_texture.png\" is not registered"},
        {R"(SetProgram("rocks_program");)", "\"rocks_program\" is not registered"},
        {R"(DefineModel("rock.png.md5mesh");)", "\"rock.png.md5mesh\" is not registered"},
        {R"(Load<coreSound>("woosh .wav");)", "\"woosh .wav\" is not registered"},
        {R"(IMG_Load("data/textures/no_such_icon.png");)", "\"data/textures/no_such_icon.png\" is not in the game folder"},
        {R"(Print("trophy_%d.png", k);)", ""},
        {R"(Print("escaped \" quote"); SetProgram("floor_program");)", ""},
    };
    for (const auto& [text, fault] : cases)
    {
        SCOPED_TRACE(text);
        std::size_t found = 0u;
        const std::vector<std::string> faults = CheckSource("test.cpp", text, &found);
        if (std::strlen(fault) == 0u)
            EXPECT_TRUE(faults.empty()) << faults.front();
        else
        {
            ASSERT_EQ(faults.size(), 1u);
            EXPECT_NE(faults[0].find(fault), std::string::npos) << faults[0];
        }
    }
}

// Every resource name in the game's code is registered (or, for a path, in the game folder).
// The game's code grows; this keeps every name it asks for in step with the registration.
TEST(cGameData, EveryNameTheGameAsksForIsRegistered)
{
    std::size_t found = 0u;
    std::size_t files = 0u;
    std::vector<std::string> faults;
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(VELLUNOR_GAME_SOURCE_DIR))
    {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        ++files;
        const std::vector<std::string> more = CheckSource(entry.path().filename().string(), coreReadText(entry.path().string()), &found);
        faults.insert(faults.end(), more.begin(), more.end());
    }

    // The registration's own file is among them, so the scan cannot pass by finding nothing.
    EXPECT_GE(files, 2u);
    EXPECT_GE(found, RESOURCE_MODELS.size() + RESOURCE_TEXTURES.size() + RESOURCE_PROGRAMS.size());
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

// The language file is there and holds the window title.
TEST(cGameData, TheLanguageFileHoldsTheTitle)
{
    const std::string text = coreReadText((GAME_DATA / "languages" / "english.lng").string());
    EXPECT_EQ(text.rfind("$TITLE", 0), 0u);
    EXPECT_NE(text.find("Vellunor"), std::string::npos);
}
