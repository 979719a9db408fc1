# The bench plays the sound fixtures, which tools/tone makes.
target_compile_definitions(bench_sound PRIVATE OSTRAND_SOUND_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/sound")
