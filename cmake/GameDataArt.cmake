# The game's models, textures and font, made at build time into the game folder: the models by
# vellunor_md5mesh, the textures by vellunor_texgen with the game's font, the font copied from its
# Debian package with its licence. Each rule runs again only when its tool or input changes.
# Preview sheets of all textures and all models go to ${CMAKE_BINARY_DIR}/data_preview/.

set(VELLUNOR_FONT_PACKAGE fonts-league-spartan)
find_file(VELLUNOR_FONT_SOURCE LeagueSpartan-Bold.otf PATHS /usr/share/fonts/opentype/league-spartan NO_DEFAULT_PATH)
if(NOT VELLUNOR_FONT_SOURCE)
    message(FATAL_ERROR "The game's font is missing: install ${VELLUNOR_FONT_PACKAGE} (scripts/install-deps.sh play)")
endif()
set(VELLUNOR_FONT_LICENSE /usr/share/doc/${VELLUNOR_FONT_PACKAGE}/copyright)

set(art_fonts ${VELLUNOR_GAME_DIR}/data/fonts)
set(art_models ${VELLUNOR_GAME_DIR}/data/models)
set(art_textures ${VELLUNOR_GAME_DIR}/data/textures)
set(art_preview ${CMAKE_BINARY_DIR}/data_preview)
set(VELLUNOR_GAME_FONT ${art_fonts}/fendrel_rocks.ttf)

add_custom_command(OUTPUT ${VELLUNOR_GAME_FONT} ${art_fonts}/fendrel_rocks_copyright.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${art_fonts}
    COMMAND ${CMAKE_COMMAND} -E copy ${VELLUNOR_FONT_SOURCE} ${VELLUNOR_GAME_FONT}
    COMMAND ${CMAKE_COMMAND} -E copy ${VELLUNOR_FONT_LICENSE} ${art_fonts}/fendrel_rocks_copyright.txt
    DEPENDS ${VELLUNOR_FONT_SOURCE} ${VELLUNOR_FONT_LICENSE}
    COMMENT "Copying the game's font")
add_custom_target(data_font ALL DEPENDS ${VELLUNOR_GAME_FONT} ${art_fonts}/fendrel_rocks_copyright.txt)

set(art_model_files
    default_cube.md5mesh default_square.md5mesh drink_blue.md5mesh drink_blue_straw.md5mesh
    drink_blue_glass.md5mesh drink_cola.md5mesh drink_mojito.md5mesh drink_mojito_straw.md5mesh
    drink_sunrise.md5mesh drink_sunrise_straw.md5mesh ray.md5mesh rock.md5mesh bear.md5mesh)
list(TRANSFORM art_model_files PREPEND ${art_models}/ OUTPUT_VARIABLE art_model_outputs)
add_custom_command(OUTPUT ${art_model_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${art_models}
    COMMAND vellunor_md5mesh game ${art_models}
    DEPENDS vellunor_md5mesh
    COMMENT "Making the game's models")
add_custom_target(data_models ALL DEPENDS ${art_model_outputs})

set(art_texture_files
    background.png background_norm.png button_full_score.png button_full_trophy.png button_ok.png
    button_cancel.png button_login.png button_move.png button_jump.png button_pause.png
    button_play.png button_score.png button_time.png button_trophy.png button_config.png
    button_scroll.png button_logout.png default_black.png drink_mojito.png drink_sunrise.png
    drink_citrus.png drink_blue.png drink_cola.png drink_cola_glass.png effect_shadow.png
    effect_particle.png effect_wave.png game_logo.png gamejolt_logo.png gamejolt_jolt.png
    google_controller.png icon_power.png icon_speed.png icon_load.png icon_audio_1.png
    icon_audio_2.png icon_success.png icon_trophy.png tolvik_logo.png rock.png trophy_1.png
    trophy_2.png bear.png game_icon.png default_cursor_low.png default_cursor.png)
list(TRANSFORM art_texture_files PREPEND ${art_textures}/ OUTPUT_VARIABLE art_texture_outputs)
add_custom_command(OUTPUT ${art_texture_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${art_textures}
    COMMAND vellunor_texgen textures ${VELLUNOR_GAME_FONT} ${art_textures}
    DEPENDS vellunor_texgen ${VELLUNOR_GAME_FONT}
    COMMENT "Drawing the game's textures")
add_custom_target(data_textures ALL DEPENDS ${art_texture_outputs})

add_custom_command(OUTPUT ${art_preview}/textures.png ${art_preview}/models.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${art_preview}
    COMMAND vellunor_texgen sheet ${VELLUNOR_GAME_FONT} ${art_textures} ${art_preview}/textures.png
    COMMAND vellunor_texgen models ${VELLUNOR_GAME_FONT} ${art_models} ${art_textures} ${art_preview}/models.png
    DEPENDS vellunor_texgen ${VELLUNOR_GAME_FONT} ${art_model_outputs} ${art_texture_outputs}
    COMMENT "Drawing the preview sheets of the textures and models")
add_custom_target(data_preview ALL DEPENDS ${art_preview}/textures.png ${art_preview}/models.png)
