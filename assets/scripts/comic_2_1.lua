-- Stand-in comic scene before restaurant 2.
ReadFile( 'scripts/comic_next.lua' )
