-- After the last level, first page: the prize night. The second page follows.
ReadFile( 'scripts/comic.lua' )

ComicPage( 'comics/comic_6_1', {
  { 130, 33, 218, 61, 'comic_6_1_a' },
  { 572, 190, 174, 67, 'comic_6_1_b' },
  { 40, 372, 324, 72, 'comic_6_1_c' },
}, function() SwapToModal( 'scripts/comic_6_2.lua' ) end )
