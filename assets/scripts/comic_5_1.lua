-- Stand-in comic scene before restaurant 5.
ReadFile( 'scripts/comic_next.lua' )
