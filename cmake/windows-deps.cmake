# What the Windows cross build takes from the Linux system: the header-only nlohmann-json through a
# folder of its own, so that no Linux system header is on the Windows include path, and GoogleTest
# built from Debian's sources.
set(_cross_include ${CMAKE_BINARY_DIR}/cross-include)
file(MAKE_DIRECTORY ${_cross_include})
file(CREATE_LINK /usr/include/nlohmann ${_cross_include}/nlohmann SYMBOLIC)

add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${_cross_include})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The tests run under Wine, in a prefix of their own under the build directory.
find_program(WINE wine)
if(WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
endif()
