# The Wine tier: every Windows test program runs once on each Wine, through
# tools/wine/run-test.sh, in a private X display and a private copy of that Wine's template
# prefix. Wine 8 is the Debian 12 machine's own and its tests keep their plain names; Wine 10
# runs inside the Debian 13 root of tools/setup-wine10.sh and its tests end in ".wine10".
# Each test carries the label of its Wine (wine8, wine10), so one Wine runs alone with
# `ctest --preset win32-wine8` or `ctest --preset win32-wine10`.

set(VELMORA_WINES 8 10)
# ALSA's null device as the default one: Wine's ALSA driver then has a render endpoint that
# plays into nothing, on a machine without a sound card. Tests that need an endpoint name it in
# ALSA_CONFIG_PATH.
set(VELMORA_ALSA_NULL_CONF ${CMAKE_BINARY_DIR}/asound-null.conf)
file(WRITE ${VELMORA_ALSA_NULL_CONF} "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n")
set(VELMORA_WINE_RUN ${PROJECT_SOURCE_DIR}/tools/wine/run-test.sh)
# The x86-64 build runs in 64-bit prefixes, the i686 one in 32-bit prefixes.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(VELMORA_WINEARCH win64)
else()
    set(VELMORA_WINEARCH win32)
endif()

# The name of a Wine test on the given Wine.
function(velmora_wine_test_name out name wine)
    if(wine STREQUAL "8")
        set(${out} ${name} PARENT_SCOPE)
    else()
        set(${out} ${name}.wine${wine} PARENT_SCOPE)
    endif()
endfunction()

# Builds each Wine's template prefix once, before any of its tests copies it.
foreach(wine IN LISTS VELMORA_WINES)
    velmora_wine_test_name(test wine_prefix ${wine})
    add_test(NAME ${test} COMMAND bash ${PROJECT_SOURCE_DIR}/tools/wine/prepare-prefix.sh)
    set_tests_properties(${test} PROPERTIES
        FIXTURES_SETUP velmora_wine${wine}
        LABELS wine${wine}
        ENVIRONMENT "VELMORA_WINE=${wine};VELMORA_WINEARCH=${VELMORA_WINEARCH};VELMORA_BUILD_DIR=${CMAKE_BINARY_DIR}"
        TIMEOUT 600)
endforeach()

# A test on every Wine: `velmora_wine_script_test(name script args...)` runs a harness script,
# velmora_wine_test() below a Windows program.
function(velmora_wine_script_test name)
    foreach(wine IN LISTS VELMORA_WINES)
        velmora_wine_test_name(test ${name} ${wine})
        add_test(NAME ${test} COMMAND bash ${ARGN})
        set_tests_properties(${test} PROPERTIES
            FIXTURES_REQUIRED velmora_wine${wine}
            LABELS wine${wine}
            ENVIRONMENT "VELMORA_WINE=${wine};VELMORA_WINEARCH=${VELMORA_WINEARCH};VELMORA_BUILD_DIR=${CMAKE_BINARY_DIR};VELMORA_TEST_NAME=${test}"
            TIMEOUT 300)
    endforeach()
endfunction()

# The harness ends a program after VELMORA_TIMEOUT seconds, well before CTest's own timeout
# would cut the harness short of ending what it started.
function(velmora_wine_test name)
    velmora_wine_script_test(${name} ${VELMORA_WINE_RUN} ${ARGN})
    velmora_wine_test_environment(${name} VELMORA_TIMEOUT=240)
endfunction()

# Adds VAR=value to the environment of the test of that name on every Wine.
function(velmora_wine_test_environment name)
    foreach(wine IN LISTS VELMORA_WINES)
        velmora_wine_test_name(test ${name} ${wine})
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${ARGN})
    endforeach()
endfunction()
