-- Stand-in comic scene before restaurant 4.
ReadFile( 'scripts/comic_next.lua' )
