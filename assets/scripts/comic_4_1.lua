-- After the third restaurant: on to the Japanese counter, whose first level follows.
ReadFile( 'scripts/comic.lua' )

ComicPage( 'comics/comic_4_1', {
  { 143, 37, 193, 61, 'comic_4_1_a' },
  { 452, 126, 174, 67, 'comic_4_1_b' },
  { 40, 372, 264, 72, 'comic_4_1_c' },
}, ComicToNextRestaurant )
