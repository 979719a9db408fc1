-- After the fourth restaurant: the television studio calls, and its first level follows.
ReadFile( 'scripts/comic.lua' )

ComicPage( 'comics/comic_5_1', {
  { 84, 33, 230, 61, 'comic_5_1_a' },
  { 582, 189, 156, 61, 'comic_5_1_b' },
  { 40, 372, 320, 72, 'comic_5_1_c' },
}, ComicToNextRestaurant )
