# The benchmark starts the game itself; the yardstick is its own bare SDL window.
add_dependencies(bench_startup brasswick)
target_compile_definitions(bench_startup PRIVATE OSTRAND_GAME_PROGRAM="$<TARGET_FILE:brasswick>")
