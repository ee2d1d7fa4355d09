# Builds the demo game folder ${CMAKE_BINARY_DIR}/demo-game from demo/ with
# the authoring tool's one-step build.

# The pictures are drawn by demo_pictures.cpp; demo/pictures holds what it
# draws, and a test checks that the two agree. After changing a picture's
# code, `cmake --build BUILD --target demo-pictures` writes the files anew.
add_library(emaki_demo_pictures STATIC ${CMAKE_SOURCE_DIR}/demo/demo_pictures.cpp)
target_include_directories(emaki_demo_pictures PUBLIC ${CMAKE_SOURCE_DIR}/demo)
target_link_libraries(emaki_demo_pictures PUBLIC emaki_authoring)
add_executable(emaki-demo-pictures ${CMAKE_SOURCE_DIR}/demo/make_demo_pictures.cpp)
target_link_libraries(emaki-demo-pictures PRIVATE emaki_demo_pictures)
add_custom_target(demo-pictures
  COMMAND emaki-demo-pictures ${CMAKE_SOURCE_DIR}/demo/pictures
  COMMENT "Drawing the demo game's pictures into demo/pictures"
  VERBATIM)
target_link_libraries(emaki_tests PRIVATE emaki_demo_pictures)

set(DEMO_SOURCE_DIR ${CMAKE_SOURCE_DIR}/demo)
set(DEMO_GAME_DIR ${CMAKE_BINARY_DIR}/demo-game)
# The demo is built the way an author builds a game: `emaki-make build` over
# the conventional source layout. The layout lives in the build folder: the
# configuration, scripts and pictures are links to demo/, the sounds and the
# movie are written into it by their generators. Records and intermediate
# files go to the work folder.
set(DEMO_LAYOUT_DIR ${CMAKE_BINARY_DIR}/demo-src)
set(DEMO_WORK_DIR ${CMAKE_BINARY_DIR}/demo-work)

file(MAKE_DIRECTORY ${DEMO_LAYOUT_DIR})
foreach(part game.cfg scripts pictures)
  file(CREATE_LINK ${DEMO_SOURCE_DIR}/${part} ${DEMO_LAYOUT_DIR}/${part} SYMBOLIC)
endforeach()

file(GLOB DEMO_SCRIPTS CONFIGURE_DEPENDS ${DEMO_SOURCE_DIR}/scripts/*.S)
file(GLOB DEMO_PICTURES CONFIGURE_DEPENDS ${DEMO_SOURCE_DIR}/pictures/*.png)

# The demo's sounds are synthesised at build time, so no recording is kept in
# the sources: the music (stream music "M01" for the title and "M02" for the
# credits, in "kr_bgm.kru"), the voice lines
# (cv/, "kr_cv.kru") and the effects (se/, "kr_se.kru").
add_executable(emaki-demo-sounds ${CMAKE_SOURCE_DIR}/demo/make_demo_sounds.cpp)
target_link_libraries(emaki-demo-sounds PRIVATE emaki_test_support)
# Beside the layout, not in it: the build names a file at its top it does not read.
set(DEMO_SOUNDS_STAMP ${CMAKE_BINARY_DIR}/demo-sounds.stamp)
add_custom_command(
  OUTPUT ${DEMO_SOUNDS_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${DEMO_LAYOUT_DIR}/cv ${DEMO_LAYOUT_DIR}/se ${DEMO_LAYOUT_DIR}/music
  COMMAND $<TARGET_FILE:emaki-demo-sounds> ${DEMO_LAYOUT_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_SOUNDS_STAMP}
  DEPENDS emaki-demo-sounds
  COMMENT "Synthesising the demo game's music, voices and effects"
  VERBATIM)

# The demo movie has its own generator, writing movies/TITLES.mpg.
include(${CMAKE_SOURCE_DIR}/demo/build-demo-movie.cmake)

set(DEMO_GAME_STAMP ${DEMO_GAME_DIR}/.built)
add_custom_command(
  OUTPUT ${DEMO_GAME_STAMP}
  BYPRODUCTS ${DEMO_GAME_DIR}/_CONFIG.KRU ${DEMO_GAME_DIR}/kr_scr.kru ${DEMO_GAME_DIR}/kr_gra.kru
    ${DEMO_GAME_DIR}/kr_bgm.kru ${DEMO_GAME_DIR}/kr_cv.kru ${DEMO_GAME_DIR}/kr_se.kru ${DEMO_GAME_DIR}/kr_anim.kru
  COMMAND $<TARGET_FILE:emaki-make> build ${DEMO_LAYOUT_DIR} ${DEMO_GAME_DIR} --work ${DEMO_WORK_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_GAME_STAMP}
  DEPENDS emaki-make ${DEMO_SOURCE_DIR}/game.cfg ${DEMO_SCRIPTS} ${DEMO_PICTURES} ${DEMO_SOUNDS_STAMP}
    ${DEMO_MOVIE_FILE}
  COMMENT "Building the demo game in ${DEMO_GAME_DIR} with emaki-make build"
  VERBATIM)
add_custom_target(demo_game ALL DEPENDS ${DEMO_GAME_STAMP})
# The golden-frame tests play the demo game.
add_dependencies(emaki_tests demo_game)
