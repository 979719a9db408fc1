# The walk grid is read from the sample set in the source tree.
target_compile_definitions(bench_pathfind PRIVATE OSTRAND_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
