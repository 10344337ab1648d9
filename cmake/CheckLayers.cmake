# Refuses an include that runs up the layers of src/. Run as a script at every build:
#   cmake -DVELMORA_SRC=<src folder> -P CheckLayers.cmake
# Each folder may include itself and the folders below it, and nothing above: a library that
# reached up would pull the code above it into every test and tool built on it, and the lock
# table's callers would no longer be the only ones who drive it.
cmake_minimum_required(VERSION 3.25)

set(below_ui "")
set(below_platform ui)
set(below_shell platform ui)
set(below_access shell platform ui)
set(below_hook shell platform ui)
set(below_core access hook shell platform ui)
set(below_app core access hook shell platform ui)
set(layers ui platform shell access hook core app)

set(refused "")
foreach(layer IN LISTS layers)
    file(GLOB_RECURSE files "${VELMORA_SRC}/${layer}/*.h" "${VELMORA_SRC}/${layer}/*.cpp")
    # The Win32 layer's own tests drive the program's forms from above, as a test does.
    list(FILTER files EXCLUDE REGEX "/platform/win32/tests/")
    set(allowed ${layer} ${below_${layer}})
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^#include \"[a-z0-9_]+/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^#include \"([a-z0-9_]+)/.*$" "\\1" folder "${line}")
            if(folder IN_LIST layers AND NOT folder IN_LIST allowed)
                file(RELATIVE_PATH shown "${VELMORA_SRC}/.." "${file}")
                string(REGEX REPLACE "^#include " "" header "${line}")
                string(JOIN ", " may ${allowed})
                string(APPEND refused "\n  ${shown} includes ${header}: ${layer}/ may include only ${may}")
            endif()
        endforeach()
    endforeach()
endforeach()
if(refused)
    message(FATAL_ERROR "an include runs up the layers of src/:${refused}")
endif()
