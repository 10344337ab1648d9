# libsodium: Debian's package on the host; for the cross build, the static library that
# tools/setup.sh builds from Debian's source package into the cache.
if(WIN32)
    set(_cache "$ENV{VELMORA_CACHE}")
    if(NOT _cache)
        set(_cache "$ENV{HOME}/.cache/velmora")
    endif()
    # tools/setup.sh keeps one build per recipe, named by the recipe's MD5; the recipe is read
    # from the set-up itself and the patch it applies, so that a tree always links the build of
    # its own recipe.
    file(STRINGS "${PROJECT_SOURCE_DIR}/tools/setup.sh" _cflags REGEX "^SODIUM_CFLAGS=" LIMIT_COUNT 1)
    string(REGEX REPLACE "^SODIUM_CFLAGS=\"(.*)\"$" "\\1" _cflags "${_cflags}")
    set(_patch "${PROJECT_SOURCE_DIR}/tools/libsodium-argon2-memory.patch")
    file(MD5 "${_patch}" _patch_md5)
    string(MD5 _recipe "--enable-minimal CFLAGS=${_cflags} patch=${_patch_md5}")
    string(SUBSTRING "${_recipe}" 0 8 _recipe)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/setup.sh" "${_patch}")
    # Each Windows architecture has its own build of the same recipe.
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(_host x86_64-w64-mingw32)
    else()
        set(_host i686-w64-mingw32)
    endif()
    set(_default "${_cache}/libsodium-${_host}-${_recipe}")
    set(VELMORA_SODIUM_PREFIX "" CACHE PATH "libsodium built for ${_host}; empty: the set-up's own")
    # Trees configured before the set-up kept a build per recipe remember its old single place.
    if(VELMORA_SODIUM_PREFIX STREQUAL "${_cache}/libsodium-i686-w64-mingw32")
        set_property(CACHE VELMORA_SODIUM_PREFIX PROPERTY VALUE "")
    endif()
    set(_sodium "${VELMORA_SODIUM_PREFIX}")
    if(NOT _sodium)
        set(_sodium "${_default}")
    endif()
    if(NOT EXISTS "${_sodium}/lib/libsodium.a")
        message(FATAL_ERROR "libsodium for Windows not found under ${_sodium}; run tools/setup.sh")
    endif()
    add_library(sodium STATIC IMPORTED GLOBAL)
    set_target_properties(sodium PROPERTIES
        IMPORTED_LOCATION "${_sodium}/lib/libsodium.a"
        INTERFACE_INCLUDE_DIRECTORIES "${_sodium}/include"
        INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
    add_library(sodium INTERFACE IMPORTED GLOBAL)
    target_link_libraries(sodium INTERFACE PkgConfig::SODIUM)
endif()

# GoogleTest: Debian's package on the host; cross-built from the sources Debian installs.
set(VELMORA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to cross-build")
if(WIN32 AND CMAKE_CROSSCOMPILING AND EXISTS "${VELMORA_GTEST_SOURCE}/CMakeLists.txt")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(${VELMORA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    # GoogleTest 1.11 and later define the namespaced aliases themselves.
    foreach(_lib gtest gtest_main gmock)
        if(NOT TARGET GTest::${_lib})
            add_library(GTest::${_lib} ALIAS ${_lib})
        endif()
    endforeach()
else()
    find_package(GTest REQUIRED)
endif()
