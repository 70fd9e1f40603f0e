# Lays out dist/ beside the executable and creates the database from the shipped schema.
add_custom_target(program_folder ALL
    COMMAND ${CMAKE_COMMAND} -DSRC=${QUENDRA_DIST_DIR} -DDST=${QUENDRA_PROGRAM_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/LayOutDist.cmake
    COMMENT "Laying out the program folder in ${QUENDRA_PROGRAM_DIR}"
    VERBATIM)
add_dependencies(quendra program_folder)
