-- The credits scroll over the map until Back is pressed.
ReadFile( 'scripts/menustyle.lua' )

MakeDialog{
  Bitmap{ name = 'backdrop', x = 0, y = 0, image = 'map/background' },
  CreditsWindow{ name = 'credits', x = 0, y = 0, w = 800, h = 600, time = 24000, intropause = 1500,
    columngap = 40, columnwidth = 320, font = 'fonts/default.mvec', fontsize = 22,
    fontcolor = { 1, 1, 1, 1 }, headercolor = { 1, 0.8, 0.3, 1 }, file = 'credits.txt',
    SmallButton( 'back', 660, 550, 'back', function() CloseWindow() end ),
  },
}
