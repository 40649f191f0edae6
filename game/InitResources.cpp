// The game's resource registration.
#include "game/InitResources.h"

#include <string>
#include <string_view>

#include "engine/audio/coreSound.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreFont.h"
#include "engine/graphics/coreModel.h"
#include "engine/graphics/coreProgram.h"
#include "engine/graphics/coreShader.h"
#include "engine/graphics/coreTexture.h"

// Lists the game's resources in constant tables and registers them with the resource manager in
// one pass. Models, textures, sounds and the font go through one template that joins folder and
// name into a path. Shaders carry their own file and define lines, so one source can appear under
// several names. Programs come last because they refer to shaders by name, and each is filled in
// only while it is still being defined. The application object also walks the program table to
// hold every program for the whole run.
const std::array<const char*, 13> RESOURCE_MODELS = {
    "default_cube.md5mesh",
    "default_square.md5mesh",
    "drink_blue.md5mesh",
    "drink_blue_straw.md5mesh",
    "drink_blue_glass.md5mesh",
    "drink_cola.md5mesh",
    "drink_mojito.md5mesh",
    "drink_mojito_straw.md5mesh",
    "drink_sunrise.md5mesh",
    "drink_sunrise_straw.md5mesh",
    "ray.md5mesh",
    "rock.md5mesh",
    // The bear of the fifth drink kind, complete though no game places one.
    "bear.md5mesh",
};

// The count is part of the type and is repeated in the header, so both change with the list. One
// name too many does not compile; one too few does, and leaves a null pointer at the end that the
// path building would read as a string.
const std::array<const char*, 43> RESOURCE_TEXTURES = {
    "background.png",
    "background_norm.png",
    "button_full_score.png",
    "button_full_trophy.png",
    "button_ok.png",
    "button_cancel.png",
    "button_login.png",
    "button_move.png",
    "button_jump.png",
    "button_pause.png",
    "button_play.png",
    "button_score.png",
    "button_time.png",
    "button_trophy.png",
    "button_config.png",
    "button_scroll.png",
    "button_logout.png",
    "default_black.png",
    "drink_mojito.png",
    "drink_sunrise.png",
    "drink_citrus.png",
    "drink_blue.png",
    "drink_cola.png",
    "drink_cola_glass.png",
    "effect_shadow.png",
    "effect_particle.png",
    "effect_wave.png",
    "game_logo.png",
    "gamejolt_logo.png",
    "gamejolt_jolt.png",
    "google_controller.png",
    "icon_power.png",
    "icon_speed.png",
    "icon_load.png",
    "icon_audio_1.png",
    "icon_audio_2.png",
    "icon_success.png",
    "icon_trophy.png",
    "tolvik_logo.png",
    "rock.png",
    "trophy_1.png",
    "trophy_2.png",
    "bear.png",
};

// Programs refer to the first column, so it must be unique, while a file may repeat: drink.vert is
// registered plain and again as drink_instanced.vert, with only the define lines differing. The
// outer braces belong to std::array and the inner ones to the array it wraps.
const std::array<cShaderEntry, 42> RESOURCE_SHADERS = {{
    {"border.frag", "data/shaders/border.frag", nullptr},
    {"color.frag", "data/shaders/color.frag", nullptr},
    {"color_bar.frag", "data/shaders/color_bar.frag", nullptr},
    {"color_icon.frag", "data/shaders/color_icon.frag", nullptr},
    {"simple_2d.vert", "data/shaders/simple_2d.vert", nullptr},
    {"default_2d.frag", "data/shaders/default_2d.frag", nullptr},
    {"drink.vert", "data/shaders/drink.vert", nullptr},
    {"drink.frag", "data/shaders/drink.frag", nullptr},
    {"fill.vert", "data/shaders/fill.vert", nullptr},
    {"fill.frag", "data/shaders/fill.frag", nullptr},
    {"floor.vert", "data/shaders/floor.vert", SHADER_DEFINE_NO_ROTATION},
    {"floor.frag", "data/shaders/floor.frag", nullptr},
    {"floor_plate.vert", "data/shaders/floor_plate.vert", SHADER_DEFINE_NO_ROTATION},
    {"floor_plate.frag", "data/shaders/floor_plate.frag", nullptr},
    {"glass.vert", "data/shaders/glass.vert", nullptr},
    {"glass.frag", "data/shaders/glass.frag", nullptr},
    {"glass_cola.frag", "data/shaders/glass_cola.frag", nullptr},
    {"default_particle.vert", "data/shaders/default_particle.vert", SHADER_DEFINE_INSTANCING_NO_ROTATION},
    {"default_particle.frag", "data/shaders/default_particle.frag", SHADER_DEFINE_INSTANCING},
    {"ray.vert", "data/shaders/ray.vert", nullptr},
    {"ray.frag", "data/shaders/ray.frag", nullptr},
    {"rock.vert", "data/shaders/rock.vert", nullptr},
    {"rock.frag", "data/shaders/rock.frag", nullptr},
    // Two shaders from one file: the shadow lies flat and never turns, the waves do.
    {"shadow.vert", "data/shaders/decal.vert", SHADER_DEFINE_NO_ROTATION},
    {"shadow.frag", "data/shaders/shadow.frag", nullptr},
    {"trap.vert", "data/shaders/trap.vert", SHADER_DEFINE_NO_ROTATION},
    {"trap.frag", "data/shaders/trap.frag", nullptr},
    {"wave.vert", "data/shaders/decal.vert", nullptr},
    {"wave.frag", "data/shaders/wave.frag", nullptr},
    // The drinks' shaders once more with the instancing option: the game draws its drinks in
    // batches, one instanced draw per kind where their order allows.
    {"drink_instanced.vert", "data/shaders/drink.vert", SHADER_DEFINE_INSTANCING},
    {"drink_instanced.frag", "data/shaders/drink.frag", SHADER_DEFINE_INSTANCING},
    {"glass_instanced.vert", "data/shaders/glass.vert", SHADER_DEFINE_INSTANCING},
    {"glass_instanced.frag", "data/shaders/glass.frag", SHADER_DEFINE_INSTANCING},
    {"glass_cola_instanced.frag", "data/shaders/glass_cola.frag", SHADER_DEFINE_INSTANCING},
    {"shadow_instanced.vert", "data/shaders/decal.vert", SHADER_DEFINE_INSTANCING_NO_ROTATION},
    {"shadow_instanced.frag", "data/shaders/shadow.frag", SHADER_DEFINE_INSTANCING},
    // The same for the plates, traps and rays: each kind draws all of its objects at once.
    {"floor_plate_instanced.vert", "data/shaders/floor_plate.vert", SHADER_DEFINE_INSTANCING_NO_ROTATION},
    {"floor_plate_instanced.frag", "data/shaders/floor_plate.frag", SHADER_DEFINE_INSTANCING},
    {"trap_instanced.vert", "data/shaders/trap.vert", SHADER_DEFINE_INSTANCING_NO_ROTATION},
    {"trap_instanced.frag", "data/shaders/trap.frag", SHADER_DEFINE_INSTANCING},
    {"ray_instanced.vert", "data/shaders/ray.vert", SHADER_DEFINE_INSTANCING},
    {"ray_instanced.frag", "data/shaders/ray.frag", SHADER_DEFINE_INSTANCING},
}};

// The name includes the extension, so a sound is requested as "bump.wav", not "bump".
const std::array<const char*, 9> RESOURCE_SOUNDS = {
    "achieve.wav",
    "bump.wav",
    "clink.wav",
    "dust.wav",
    "flash.wav",
    "menu.wav",
    "record.wav",
    "trap.wav",
    "woosh.wav",
};

// An array of one, so that the font takes the same path through the template as the other file
// kinds.
const std::array<const char*, 1> RESOURCE_FONTS = {"fendrel_rocks.ttf"};

// Both shader columns must match names in the shader table, not file names. Stages are shared
// where possible: simple_2d.vert serves the five 2d programs. An instanced program takes both of
// its stages from entries with the instancing define, so that the two halves are built with the
// same option.
const std::array<cProgramEntry, 24> RESOURCE_PROGRAMS = {{
    {"floor_program", "floor.vert", "floor.frag"},
    {"fill_program", "fill.vert", "fill.frag"},
    {"drink_program", "drink.vert", "drink.frag"},
    {"shadow_program", "shadow.vert", "shadow.frag"},
    {"glass_program", "glass.vert", "glass.frag"},
    {"glass_cola_program", "glass.vert", "glass_cola.frag"},
    {"2d_simple_program", "simple_2d.vert", "default_2d.frag"},
    {"2d_color_program", "simple_2d.vert", "color.frag"},
    {"2d_border_program", "simple_2d.vert", "border.frag"},
    {"2d_color_icon_program", "simple_2d.vert", "color_icon.frag"},
    {"2d_color_bar_program", "simple_2d.vert", "color_bar.frag"},
    {"floor_plate_program", "floor_plate.vert", "floor_plate.frag"},
    {"ray_program", "ray.vert", "ray.frag"},
    {"rock_program", "rock.vert", "rock.frag"},
    {"wave_program", "wave.vert", "wave.frag"},
    {"trap_program", "trap.vert", "trap.frag"},
    {"particle_program", "default_particle.vert", "default_particle.frag"},
    {"drink_instanced_program", "drink_instanced.vert", "drink_instanced.frag"},
    {"shadow_instanced_program", "shadow_instanced.vert", "shadow_instanced.frag"},
    {"glass_instanced_program", "glass_instanced.vert", "glass_instanced.frag"},
    {"glass_cola_instanced_program", "glass_instanced.vert", "glass_cola_instanced.frag"},
    {"floor_plate_instanced_program", "floor_plate_instanced.vert", "floor_plate_instanced.frag"},
    {"trap_instanced_program", "trap_instanced.vert", "trap_instanced.frag"},
    {"ray_instanced_program", "ray_instanced.vert", "ray_instanced.frag"},
}};

namespace
{
// N follows from the table, so one body serves lists of different lengths. The folder must end in
// a slash, since it is put straight before the name: "data/models/" and "rock.md5mesh" give
// "data/models/rock.md5mesh".
template <typename T, std::size_t N>
void RegisterFiles(const std::array<const char*, N>& names, const char* folder)
{
    // The joined path is a temporary that lives only until the end of this statement, while the
    // name points into the table and stays valid for the whole run.
    for (const char* name : names) Core::ResourceManager->Load<T>(name, true, (std::string(folder) + name).c_str());
}
}

// Registers in order of dependence: files, then shaders, then the programs that name those
// shaders. A new kind of resource that programs refer to belongs before the last loop.
void InitResources()
{
    // The resource class has to be spelled out, because every file table is an array of plain
    // names and nothing in its type tells a model from a texture.
    RegisterFiles<coreModel>(RESOURCE_MODELS, "data/models/");
    RegisterFiles<coreTexture>(RESOURCE_TEXTURES, "data/textures/");
    // Shaders are loaded by the programs that attach them when those link, not by the load pass.
    for (const cShaderEntry& shader : RESOURCE_SHADERS)
        Core::ResourceManager->Load<coreShader>(shader.name, false, shader.file, shader.customCode);
    RegisterFiles<coreSound>(RESOURCE_SOUNDS, "data/sounds/");
    RegisterFiles<coreFont>(RESOURCE_FONTS, "data/fonts/");

    for (const cProgramEntry& entry : RESOURCE_PROGRAMS)
    {
        // A program has no file of its own, hence the null path; the calls below supply its
        // content.
        coreResourceHandle* handle = Core::ResourceManager->Load<coreProgram>(entry.name, true, nullptr);
        // The cast is unchecked, so a program must not share its name with a resource of another
        // class. The pointer is borrowed: the handle keeps the ownership.
        coreProgram* program = static_cast<coreProgram*>(handle->resource.get());

        // A program defined before (this runs again after the engine's reset) keeps its shaders.
        if (program->GetStatus() != CORE_PROGRAM_DEFINING) continue;
        program->AttachShader(entry.vertexShader);
        program->AttachShader(entry.fragmentShader);
        // The string_view compares characters; comparing the two pointers directly would compare
        // addresses.
        if (std::string_view(entry.name) == "floor_program")
        {
            // The floor's own vertex layout; the names are kept by address, so they are literals.
            program->BindAttribute("a_v2Position", 0);
            // Slots 0, 2 and 3 must agree with the attributes cBackground::GenerateFloor adds for
            // position, colour and height. If one side changes alone, the shader reads the wrong
            // data.
            program->BindAttribute("a_v4Color", 2);
            program->BindAttribute("a_v1Height", 3);
        }
        // Closes the definition, so it comes after the attachments and bindings: OpenGL applies
        // attribute locations when a program links.
        program->Finish();
    }
}
