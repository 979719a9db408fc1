-- After the second restaurant: the trattoria calls, and its first level follows.
ReadFile( 'scripts/comic.lua' )

ComicPage( 'comics/comic_3_1', {
  { 137, 37, 205, 61, 'comic_3_1_a' },
  { 539, 42, 193, 67, 'comic_3_1_b' },
  { 40, 372, 304, 72, 'comic_3_1_c' },
}, ComicToNextRestaurant )
