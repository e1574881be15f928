# The browser edition's toolchain: the emscripten package of the system (Debian:
# emscripten), found through its `em++`.
find_program(TARVISK_EMXX em++)
if(NOT TARVISK_EMXX)
  message(FATAL_ERROR "em++ was not found: install emscripten (Debian: apt-get install emscripten)")
endif()
# /usr/bin/em++ is a link into the package's own folder, where its CMake files lie.
get_filename_component(tarvisk_emscripten_root "${TARVISK_EMXX}" REALPATH)
get_filename_component(tarvisk_emscripten_root "${tarvisk_emscripten_root}" DIRECTORY)
include("${tarvisk_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")

# Debian's emscripten runs its JavaScript tools (the optimizer needs acorn) with the
# `node` on PATH when it links, and Debian keeps those modules in /usr/share/nodejs,
# where only Debian's own node looks by default. Every link goes through `env` with
# that folder on NODE_PATH, so another node on PATH works too.
set(tarvisk_node_path "/usr/share/nodejs")
if(DEFINED ENV{NODE_PATH} AND NOT "$ENV{NODE_PATH}" STREQUAL "")
  string(APPEND tarvisk_node_path ":$ENV{NODE_PATH}")
endif()
set(CMAKE_CXX_LINKER_LAUNCHER env "NODE_PATH=${tarvisk_node_path}")
