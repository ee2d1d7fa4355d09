# The demo game's movie: drawn at build time by FFmpeg's encoders (the same
# writer the tests use) and packed by the authoring tool into the demo
# game's movie archive "kr_anim.kru".
add_executable(emaki-demo-movie ${CMAKE_SOURCE_DIR}/demo/make_demo_movie.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/movie_writer.cpp ${CMAKE_SOURCE_DIR}/tests/support/audio_writers.cpp)
target_include_directories(emaki-demo-movie PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(emaki-demo-movie PRIVATE emaki_core)

set(DEMO_MOVIE_DIR ${CMAKE_BINARY_DIR}/demo-movies)
add_custom_command(
  OUTPUT ${DEMO_GAME_DIR}/kr_anim.kru
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_GAME_DIR} ${DEMO_MOVIE_DIR}
  COMMAND emaki-demo-movie ${DEMO_MOVIE_DIR}/TITLES.mpg
  COMMAND $<TARGET_FILE:emaki-make> pack media ${DEMO_GAME_DIR}/kr_anim.kru ${DEMO_MOVIE_DIR}/TITLES.mpg
  DEPENDS emaki-demo-movie emaki-make
  COMMENT "Making the demo game's movie"
  VERBATIM)
add_custom_target(demo_movie ALL DEPENDS ${DEMO_GAME_DIR}/kr_anim.kru)
add_dependencies(emaki_tests demo_movie)

# The movie benchmark makes its movie with the same writer.
if(TARGET bench_movie)
  target_sources(bench_movie PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/movie_writer.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/audio_writers.cpp)
endif()
