-- After the last level, second page: home again; the end of the story leads to the main menu.
ReadFile( 'scripts/comic.lua' )

ComicPage( 'comics/comic_6_2', {
  { 100, 38, 199, 67, 'comic_6_2_a' },
  { 208, 380, 524, 112, 'comic_6_2_b' },
}, ComicToMainMenu )
