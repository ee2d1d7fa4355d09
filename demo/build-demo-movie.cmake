# The demo game's movie: drawn at build time by FFmpeg's encoders (the same
# writer the tests use) into the demo's source layout, from which
# `emaki-make build` packs the movie archive "kr_anim.kru".
add_executable(emaki-demo-movie ${CMAKE_SOURCE_DIR}/demo/make_demo_movie.cpp)
target_link_libraries(emaki-demo-movie PRIVATE emaki_test_support emaki_demo_pictures)

set(DEMO_MOVIE_FILE ${DEMO_LAYOUT_DIR}/movies/TITLES.mpg)
add_custom_command(
  OUTPUT ${DEMO_MOVIE_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_LAYOUT_DIR}/movies
  COMMAND emaki-demo-movie ${DEMO_MOVIE_FILE}
  DEPENDS emaki-demo-movie
  COMMENT "Making the demo game's movie"
  VERBATIM)

# The movie benchmark makes its movie with the same writer.
if(TARGET bench_movie)
  target_sources(bench_movie PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/movie_writer.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/audio_writers.cpp)
endif()
