# The animation the sprites play is one of the test fixtures made by tools/anm.
target_compile_definitions(bench_animation PRIVATE OSTRAND_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
