# The level and its assets are read from the sample set in the source tree.
target_compile_definitions(bench_level PRIVATE OSTRAND_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
