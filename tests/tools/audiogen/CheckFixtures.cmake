# The sound and music fixtures under tests/data/ that vellunor_audiogen makes, with the commands
# that make them (OUT stands for the output file). As a test (cmake -DTOOL=... -DDATA=tests/data
# -DWORK=... -P) it makes each file again and fails when one differs; with -DUPDATE=ON it writes
# them into DATA instead.
set(fixtures
    "sounds/tone_440_mono16.wav|OUT,tone:440:0.3"
    "sounds/stereo16_44100.wav|--channels,2,OUT,tone:660:0.05"
    "sounds/mono8_22050.wav|--rate,22050,--bits,8,OUT,tone:440:0.05"
    "sounds/pcm24.wav|--bits,24,OUT,tone:440:0.02"
    "sounds/float32.wav|--bits,32,OUT,tone:440:0.02"
    "music/sequence.ogg|--channels,2,--comment,TITLE=Intro,--comment,ARTIST=Vellunor,OUT,tone:300:0.2,tone:500:0.2,tone:700:0.2,tone:900:0.2"
    "music/mono_22050.ogg|--rate,22050,OUT,tone:440:0.3"
    "music/tone_440.ogg|--channels,2,OUT,tone:440:1.5"
    "music/tone_660.ogg|--channels,2,OUT,tone:660:1.5"
    "music/short.ogg|--channels,2,OUT,tone:440:0.05"
    "music/three_channels.ogg|--channels,3,OUT,tone:440:0.1"
)

foreach(fixture IN LISTS fixtures)
    string(REPLACE "|" ";" parts "${fixture}")
    list(GET parts 0 name)
    list(GET parts 1 arguments)
    if(UPDATE)
        set(output ${DATA}/${name})
    else()
        set(output ${WORK}/${name})
    endif()
    get_filename_component(folder ${output} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    string(REPLACE "," ";" arguments "${arguments}")
    string(REPLACE "OUT" "${output}" arguments "${arguments}")
    execute_process(COMMAND ${TOOL} ${arguments} RESULT_VARIABLE result OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "vellunor_audiogen could not make ${name}")
    endif()
    if(NOT UPDATE)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${output} ${DATA}/${name} RESULT_VARIABLE different)
        if(different)
            message(FATAL_ERROR "${name} differs from what vellunor_audiogen makes now (run this script with -DUPDATE=ON)")
        endif()
    endif()
endforeach()
