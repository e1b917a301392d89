# The browser build (emscripten, WebAssembly + WebGL 2): the libraries come from the prefix
# that tools/web-deps builds from Debian's sources; nothing from /usr/include reaches the
# wasm compiler. Included by the top-level CMakeLists.txt instead of its find_package calls.
set(SKYFRONT_WEB_PREFIX "$ENV{SKYFRONT_WEB_PREFIX}" CACHE PATH "Library prefix made by tools/web-deps")
if(NOT SKYFRONT_WEB_PREFIX OR NOT EXISTS "${SKYFRONT_WEB_PREFIX}/.complete")
  message(FATAL_ERROR "the web build needs the library prefix from tools/web-deps: build with tools/web-build, "
                      "or set SKYFRONT_WEB_PREFIX to the path tools/web-deps prints (got \"${SKYFRONT_WEB_PREFIX}\")")
endif()
set(SKYFRONT_WINDOW ON CACHE BOOL "" FORCE)
set(SKYFRONT_BENCH OFF CACHE BOOL "" FORCE)

# The engine reports bad content by exception; without this a throw aborts.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# libc++ 14 lacks a few C++20 headers the engine uses; web/shims fills them in.
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/web/shims)

# CMake 3.25 knows no whole-archive linking for this platform.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "-Wl,--whole-archive" "<LINK_ITEM>" "-Wl,--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

set(_inc ${SKYFRONT_WEB_PREFIX}/include)
set(_lib ${SKYFRONT_WEB_PREFIX}/lib)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${_inc})
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${_inc})
set(BULLET_INCLUDE_DIRS ${_inc}/bullet)
set(BULLET_LIBRARIES ${_lib}/libBulletDynamics.a ${_lib}/libBulletCollision.a ${_lib}/libLinearMath.a)
add_library(Threads::Threads INTERFACE IMPORTED)  # one thread: the browser's
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${_inc})
# find_package(CLI11 CONFIG) elsewhere finds this stand-in: the target above is the package.
file(WRITE ${CMAKE_BINARY_DIR}/web-packages/CLI11Config.cmake "# CLI11::CLI11 is defined by cmake/web.cmake\n")
set(CLI11_DIR ${CMAKE_BINARY_DIR}/web-packages CACHE PATH "" FORCE)

# The window layer's libraries (used by engine/platform).
add_library(skyfront_web_sdl2 INTERFACE IMPORTED)
target_include_directories(skyfront_web_sdl2 SYSTEM INTERFACE ${_inc}/SDL2)
target_link_libraries(skyfront_web_sdl2 INTERFACE ${_lib}/libSDL2.a)
add_library(skyfront_web_imgui INTERFACE IMPORTED)
target_include_directories(skyfront_web_imgui SYSTEM INTERFACE ${_inc}/imgui ${_inc})
target_link_libraries(skyfront_web_imgui INTERFACE ${_lib}/libimgui.a)
target_compile_definitions(skyfront_web_imgui INTERFACE IMGUI_IMPL_OPENGL_ES3
  "IMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h>" "IMGUI_STB_TRUETYPE_FILENAME=<stb/stb_truetype.h>")
set(SKYFRONT_WEB_IMGUI_BACKEND_DIR ${SKYFRONT_WEB_PREFIX}/share/imgui/backends)
set(SKYFRONT_WEB_STB_INCLUDE ${_inc})
