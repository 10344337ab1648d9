# Cross build for 64-bit Windows with MinGW-w64, from the same sources as the 32-bit build.
set(VELMORA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
