-- The opening comic, first page: Zib opens her diner. Shown over the map before the first level.
ReadFile( 'scripts/comic.lua' )

ComicPage( 'comics/comic_1_1', {
  { 72, 37, 174, 61, 'comic_1_1_a' },
  { 442, 46, 162, 67, 'comic_1_1_b' },
  { 40, 372, 304, 72, 'comic_1_1_c' },
}, function() SwapToModal( 'scripts/comic_1_2.lua' ) end )
