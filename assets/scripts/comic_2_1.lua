-- After the first restaurant: Velka asks for help at her grill, whose first level follows.
ReadFile( 'scripts/comic.lua' )

ComicPage( 'comics/comic_2_1', {
  { 132, 37, 174, 61, 'comic_2_1_a' },
  { 543, 38, 193, 67, 'comic_2_1_b' },
  { 348, 368, 220, 56, 'comic_2_1_c' },
}, ComicToNextRestaurant )
