-- The credits rise over the map until Back is pressed: the credits file begins with a screenful
-- of blank lines, so the roll comes up from below. The two columns and the centre one share
-- their middle: twice the column width and three gaps make the screen's width. The roll ends
-- above the band of the Back button, which covers none of its lines.
ReadFile( 'scripts/menustyle.lua' )

MakeDialog{
  Bitmap{ name = 'backdrop', x = 0, y = 0, image = 'ui/menu/backdrop' },
  CreditsWindow{ name = 'credits', x = 0, y = 0, w = 800, h = 540, time = 24000, intropause = 500,
    columngap = 40, columnwidth = 340, font = 'fonts/default.mvec', fontsize = 22,
    fontcolor = { 1, 1, 1, 1 }, headercolor = { 1, 0.8, 0.3, 1 }, file = 'credits.txt' },
  BackButton( 'back', 660, 550, 'back', function() CloseWindow() end ),
}
