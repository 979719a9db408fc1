-- Stand-in comic scene before restaurant 3.
ReadFile( 'scripts/comic_next.lua' )
