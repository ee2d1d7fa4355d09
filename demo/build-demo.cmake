# Builds the demo game folder ${CMAKE_BINARY_DIR}/demo-game from demo/ with
# the authoring tool: the configuration file from its description, the
# scripts compiled and packed, and the pictures packed.

# The pictures are drawn by demo_pictures.cpp; demo/pictures holds what it
# draws, and a test checks that the two agree. After changing a picture's
# code, `cmake --build BUILD --target demo-pictures` writes the files anew.
add_library(emaki_demo_pictures STATIC ${CMAKE_SOURCE_DIR}/demo/demo_pictures.cpp)
target_include_directories(emaki_demo_pictures PUBLIC ${CMAKE_SOURCE_DIR}/demo)
target_link_libraries(emaki_demo_pictures PUBLIC emaki_core)
add_executable(emaki-demo-pictures ${CMAKE_SOURCE_DIR}/demo/make_demo_pictures.cpp)
target_link_libraries(emaki-demo-pictures PRIVATE emaki_demo_pictures)
add_custom_target(demo-pictures
  COMMAND emaki-demo-pictures ${CMAKE_SOURCE_DIR}/demo/pictures
  COMMENT "Drawing the demo game's pictures into demo/pictures"
  VERBATIM)
target_link_libraries(emaki_tests PRIVATE emaki_demo_pictures)

set(DEMO_SOURCE_DIR ${CMAKE_SOURCE_DIR}/demo)
set(DEMO_GAME_DIR ${CMAKE_BINARY_DIR}/demo-game)
# The compiler writes each record beside its source, so the sources are
# compiled from a copy in the build folder.
set(DEMO_SCRIPT_DIR ${CMAKE_BINARY_DIR}/demo-scripts)

file(GLOB DEMO_SCRIPTS CONFIGURE_DEPENDS ${DEMO_SOURCE_DIR}/scripts/*.S)
file(GLOB DEMO_PICTURES CONFIGURE_DEPENDS ${DEMO_SOURCE_DIR}/pictures/*.png)

add_custom_command(
  OUTPUT ${DEMO_GAME_DIR}/_CONFIG.KRU ${DEMO_GAME_DIR}/kr_scr.kru ${DEMO_GAME_DIR}/kr_gra.kru
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${DEMO_SCRIPT_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_GAME_DIR} ${DEMO_SCRIPT_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${DEMO_SCRIPTS} ${DEMO_SCRIPT_DIR}
  COMMAND $<TARGET_FILE:emaki-make> config ${DEMO_SOURCE_DIR}/game.cfg ${DEMO_GAME_DIR}/_CONFIG.KRU
  COMMAND $<TARGET_FILE:emaki-make> compile ${DEMO_SCRIPT_DIR} --force --config ${DEMO_GAME_DIR}/_CONFIG.KRU
  COMMAND $<TARGET_FILE:emaki-make> pack script ${DEMO_GAME_DIR}/kr_scr.kru ${DEMO_SCRIPT_DIR}
  COMMAND $<TARGET_FILE:emaki-make> pack graphic ${DEMO_GAME_DIR}/kr_gra.kru ${DEMO_PICTURES}
  DEPENDS emaki-make ${DEMO_SOURCE_DIR}/game.cfg ${DEMO_SCRIPTS} ${DEMO_PICTURES}
  COMMENT "Building the demo game in ${DEMO_GAME_DIR}"
  VERBATIM)
add_custom_target(demo_game ALL
  DEPENDS ${DEMO_GAME_DIR}/_CONFIG.KRU ${DEMO_GAME_DIR}/kr_scr.kru ${DEMO_GAME_DIR}/kr_gra.kru)
# The golden-frame tests play the demo game.
add_dependencies(emaki_tests demo_game)

# The demo's sounds are synthesised at build time, so no recording is kept in
# the sources: the music encoded as stream music "M01" in "kr_bgm.kru", a
# voice line in "kr_cv.kru" and a chime in "kr_se.kru".
add_executable(emaki-demo-sounds ${CMAKE_SOURCE_DIR}/demo/make_demo_sounds.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/audio_writers.cpp)
target_include_directories(emaki-demo-sounds PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(emaki-demo-sounds PRIVATE emaki_core)
set(DEMO_SOUND_DIR ${CMAKE_BINARY_DIR}/demo-sounds)
set(DEMO_SOUND_ARCHIVES ${DEMO_GAME_DIR}/kr_bgm.kru ${DEMO_GAME_DIR}/kr_cv.kru ${DEMO_GAME_DIR}/kr_se.kru)
add_custom_command(
  OUTPUT ${DEMO_SOUND_ARCHIVES}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${DEMO_SOUND_DIR}
  COMMAND $<TARGET_FILE:emaki-demo-sounds> ${DEMO_SOUND_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_SOUND_DIR}/bgm ${DEMO_GAME_DIR}
  COMMAND $<TARGET_FILE:emaki-make> stream-audio ${DEMO_SOUND_DIR}/music.wav ${DEMO_SOUND_DIR}/bgm/M01.wady --loop-start 0
  COMMAND $<TARGET_FILE:emaki-make> pack media ${DEMO_GAME_DIR}/kr_bgm.kru ${DEMO_SOUND_DIR}/bgm/M01.wady
  COMMAND $<TARGET_FILE:emaki-make> kit-archive ${DEMO_GAME_DIR}/kr_cv.kru ${DEMO_SOUND_DIR}/cv
  COMMAND $<TARGET_FILE:emaki-make> kit-archive ${DEMO_GAME_DIR}/kr_se.kru ${DEMO_SOUND_DIR}/se
  DEPENDS emaki-demo-sounds emaki-make
  COMMENT "Synthesising the demo game's music, voice and chime"
  VERBATIM)
add_custom_target(demo_sounds ALL DEPENDS ${DEMO_SOUND_ARCHIVES})
add_dependencies(demo_game demo_sounds)
# The demo movie has its own generator.
include(${CMAKE_SOURCE_DIR}/demo/build-demo-movie.cmake)
