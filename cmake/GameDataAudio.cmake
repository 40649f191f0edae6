# The game's sounds and music, made by vellunor_audiogen from its presets into the game folder.
# Each file depends on the tool only, so it is made again when the tool changes and never else.
set(VELLUNOR_GAME_SOUNDS achieve bump clink dust flash menu record trap woosh CACHE INTERNAL "Presets of the game's sounds")
# Tracks 1 to 3 in the order the game adds them; the dance floor's beat counts 115, 120 and 117
# beats per minute for them.
set(VELLUNOR_GAME_MUSIC track_1:track1 track_2:track2 track_3:track3 CACHE INTERNAL "Music files and their presets")
set(VELLUNOR_MUSIC_QUALITY 0.4 CACHE INTERNAL "Vorbis quality of the game's music")

set(sound_dir ${VELLUNOR_GAME_DIR}/data/sounds)
set(sound_files)
foreach(name IN LISTS VELLUNOR_GAME_SOUNDS)
    add_custom_command(OUTPUT ${sound_dir}/${name}.wav
        COMMAND ${CMAKE_COMMAND} -E make_directory ${sound_dir}
        COMMAND vellunor_audiogen --preset ${name} ${sound_dir}/${name}.wav
        DEPENDS vellunor_audiogen
        COMMENT "Making data/sounds/${name}.wav"
        VERBATIM)
    list(APPEND sound_files ${sound_dir}/${name}.wav)
endforeach()
add_custom_target(data_sounds ALL DEPENDS ${sound_files})

set(music_dir ${VELLUNOR_GAME_DIR}/data/music)
set(music_files)
foreach(entry IN LISTS VELLUNOR_GAME_MUSIC)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 file)
    list(GET entry 1 preset)
    add_custom_command(OUTPUT ${music_dir}/${file}.ogg
        COMMAND ${CMAKE_COMMAND} -E make_directory ${music_dir}
        COMMAND vellunor_audiogen --quality ${VELLUNOR_MUSIC_QUALITY} --preset ${preset} ${music_dir}/${file}.ogg
        DEPENDS vellunor_audiogen
        COMMENT "Making data/music/${file}.ogg"
        VERBATIM)
    list(APPEND music_files ${music_dir}/${file}.ogg)
endforeach()
add_custom_target(data_music ALL DEPENDS ${music_files})
