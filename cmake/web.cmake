# The browser build: the same sources as the desktop game, compiled by emscripten into one page.
# scripts/web.sh builds the libraries (from Debian's source packages) into TW_WEB_PREFIX first and
# then configures this; the desktop build never reads this file.
#
# Platform differences live in src/platform/web/: each file there stands in for the desktop file
# of the same name elsewhere in src/platform (http.cpp, hash.cpp, late_library.cpp, ...), so game code
# knows nothing of the browser.

set(TW_WEB_PREFIX "" CACHE PATH "Where scripts/web.sh installed the browser builds of the libraries")
set(TW_WEB_OUT "${CMAKE_BINARY_DIR}/page" CACHE PATH "Folder of the finished page")
if(NOT TW_WEB_PREFIX OR NOT EXISTS "${TW_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "the browser build is made by scripts/web.sh (no libraries in TW_WEB_PREFIX)")
endif()
set(TW_WEB_DIR "${CMAKE_SOURCE_DIR}/cmake/web")
# Debian's fonttools belongs to Debian's Python, whichever other one comes first on PATH.
set(TW_WEB_PYTHON /usr/bin/python3)

# nlohmann-json is headers only: Debian's copy, seen on its own so no other desktop header leaks in.
set(TW_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include")
file(COPY /usr/include/nlohmann DESTINATION "${TW_WEB_INCLUDE}")
# Sources: every game and engine file, with the web stand-ins in place of their desktop twins.
file(GLOB_RECURSE TW_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
file(GLOB TW_WEB_STANDINS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/*.cpp)
list(FILTER TW_WEB_SOURCES EXCLUDE REGEX "/src/platform/web/")
# The test harness is for tests and tools, as on the desktop.
list(FILTER TW_WEB_SOURCES EXCLUDE REGEX "/src/platform/harness\\.cpp$")
foreach(standin ${TW_WEB_STANDINS})
  get_filename_component(name "${standin}" NAME)
  string(REPLACE "." "\\." name "${name}")
  list(FILTER TW_WEB_SOURCES EXCLUDE REGEX "/src/platform/(.*/)?${name}$")
endforeach()
list(APPEND TW_WEB_SOURCES ${TW_WEB_STANDINS})

add_executable(tilewright ${TW_WEB_SOURCES})
target_include_directories(tilewright PRIVATE src "${TW_WEB_INCLUDE}" "${TW_WEB_PREFIX}/include"
                                              "${TW_WEB_PREFIX}/include/SDL2")
target_compile_definitions(tilewright PRIVATE
  TW_SOURCE_DATA_DIR="/data" TW_APP_VERSION="${PROJECT_VERSION}"
  TW_MIXER_SONAME="SDL2_mixer" TW_IMAGE_SONAME="SDL2_image")
target_compile_options(tilewright PRIVATE -include "${CMAKE_SOURCE_DIR}/src/platform/web/libc_compat.h" -fexceptions -Wall -Wextra -Wno-unused-parameter)
set(L "${TW_WEB_PREFIX}/lib")
target_link_libraries(tilewright PRIVATE
  ${L}/libSDL2_ttf.a ${L}/libSDL2_image.a ${L}/libSDL2_mixer.a ${L}/libharfbuzz.a ${L}/libfreetype.a ${L}/libpng16.a ${L}/libz.a
  ${L}/libSDL2.a ${L}/libsqlite3.a ${L}/libnettle.a)

# The page's data, packed once: data/ as it is, with the fonts the desktop finds on the system put
# beside it, the colour emoji cut down to the pictures the game uses.
set(TW_WEB_FONTS "${CMAKE_BINARY_DIR}/web-fonts")
file(GLOB_RECURSE TW_WEB_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
add_custom_command(
  OUTPUT "${TW_WEB_FONTS}/fonts/emoji.ttf" "${TW_WEB_FONTS}/fonts/regular.ttf" "${TW_WEB_FONTS}/fonts/bold.ttf"
  COMMAND ${TW_WEB_PYTHON} "${TW_WEB_DIR}/fonts.py" "${CMAKE_SOURCE_DIR}" "${TW_WEB_FONTS}/fonts"
  DEPENDS "${TW_WEB_DIR}/fonts.py" ${TW_WEB_SOURCES} ${TW_WEB_DATA_FILES}
  COMMENT "Cutting the emoji font down to the pictures the game uses")
add_custom_target(tw_web_fonts DEPENDS "${TW_WEB_FONTS}/fonts/emoji.ttf")
add_dependencies(tilewright tw_web_fonts)

set(TW_WEB_LINK
  -fexceptions
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  -sENVIRONMENT=web -sMINIFY_HTML=0 -sFETCH=1 -sFETCH_SUPPORT_INDEXEDDB=0
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXPORTED_RUNTIME_METHODS=FS
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
  # What SDL's browser audio calls from its inline script (emscripten's own SDL port adds the same).
  "'-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall'"
  --preload-file "${CMAKE_SOURCE_DIR}/data@/data"
  --preload-file "${TW_WEB_FONTS}/fonts@/data/fonts"
  --shell-file "${TW_WEB_DIR}/shell.html"
  --pre-js "${TW_WEB_DIR}/pre.js"
  --js-library "${TW_WEB_DIR}/library_durable.js")
string(REPLACE ";" " " TW_WEB_LINK_TEXT "${TW_WEB_LINK}")
set_target_properties(tilewright PROPERTIES
  OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${TW_WEB_OUT}"
  LINK_FLAGS "${TW_WEB_LINK_TEXT}"
  LINK_DEPENDS "${TW_WEB_DIR}/shell.html;${TW_WEB_DIR}/pre.js;${TW_WEB_DIR}/library_durable.js;${TW_WEB_FONTS}/fonts/emoji.ttf")
