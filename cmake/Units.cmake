# Sorts the units of Src/ into the logic library and the window library.
# A unit is a window unit when its name starts with GUI_, Flow_ or MAIN, or when it is
# listed in Src/gui_units.txt (units that need widgets but carry another prefix).
function(quendra_is_gui_unit name out)
    file(STRINGS ${CMAKE_SOURCE_DIR}/Src/gui_units.txt listed REGEX "^[A-Za-z0-9_]+$")
    if(name MATCHES "^(GUI_|Flow_|MAIN)" OR name IN_LIST listed)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

macro(quendra_collect_units)
    file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/Src/*.cpp ${CMAKE_SOURCE_DIR}/Src/*.h)
    list(REMOVE_ITEM all_sources ${CMAKE_SOURCE_DIR}/Src/main.cpp)
    set(QUENDRA_LOGIC_SOURCES "")
    set(QUENDRA_GUI_SOURCES "")
    foreach(f IN LISTS all_sources)
        get_filename_component(unit ${f} NAME_WE)
        quendra_is_gui_unit(${unit} gui)
        if(gui)
            list(APPEND QUENDRA_GUI_SOURCES ${f})
        else()
            list(APPEND QUENDRA_LOGIC_SOURCES ${f})
        endif()
    endforeach()
    # Keep the window library non-empty while no window unit exists yet.
    list(APPEND QUENDRA_GUI_SOURCES ${CMAKE_SOURCE_DIR}/Src/gui_units.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Src/gui_units.txt)
endmacro()
