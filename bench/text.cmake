# FreeType, rendering the same glyphs of the same DejaVu fonts, is the yardstick.
ostrand_link_found(bench_text Freetype Freetype::Freetype)
target_compile_definitions(bench_text PRIVATE OSTRAND_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
