# The model fixtures under tests/data/models/ that vellunor_md5mesh makes, with the commands that
# make them. As a test (cmake -DTOOL=... -DDATA=... -DWORK=... -P) it makes each file again and
# fails when one differs; with -DUPDATE=ON it writes them into DATA instead.
set(fixtures
    "quad.md5mesh|quad,2,2"
    "quad.md3|quad,2,2"
    "box.md5mesh|box,2,1,0.5"
    "box.md3|box,2,1,0.5"
    "sphere.md5mesh|sphere,1,6,8"
    "cylinder.md5mesh|--shader,glass,cylinder,0.5,2,8"
)

file(MAKE_DIRECTORY ${WORK})
foreach(fixture IN LISTS fixtures)
    string(REPLACE "|" ";" parts "${fixture}")
    list(GET parts 0 name)
    list(GET parts 1 arguments)
    string(REPLACE "," ";" arguments "${arguments}")
    if(UPDATE)
        set(output ${DATA}/${name})
    else()
        set(output ${WORK}/${name})
    endif()
    execute_process(COMMAND ${TOOL} ${arguments} ${output} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "vellunor_md5mesh could not make ${name}")
    endif()
    if(NOT UPDATE)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${output} ${DATA}/${name} RESULT_VARIABLE different)
        if(different)
            message(FATAL_ERROR "${name} differs from what vellunor_md5mesh makes now (run this script with -DUPDATE=ON)")
        endif()
    endif()
endforeach()
