# FreeType, rendering the same glyphs of the same DejaVu fonts, is the yardstick.
find_package(Freetype REQUIRED)
target_link_libraries(bench_text PRIVATE Freetype::Freetype)
target_compile_definitions(bench_text PRIVATE OSTRAND_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
