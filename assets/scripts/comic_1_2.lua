-- The opening comic, second page: the first guests. Closing it lets the map start the level.
ReadFile( 'scripts/comic.lua' )

ComicPage( 'comics/comic_1_2', {
  { 202, 38, 156, 67, 'comic_1_2_a' },
  { 442, 38, 162, 67, 'comic_1_2_b' },
  { 40, 372, 344, 136, 'comic_1_2_c' },
}, function() CloseWindow() end )
