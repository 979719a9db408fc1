-- More games: the cross-sell window fills the descriptions from xsell/xsell.xml and hides the rows
-- it has no game for. Each game's button is its title picture (xsell/game1 to game3, the sample
-- list's three games in its order; a longer list's further games get a plain "visit" picture);
-- the descriptions and their blue links lie on light paper.
ReadFile( 'scripts/menustyle.lua' )

kTitlePictures = 3

local xsell = { name = 'xsell', x = 0, y = 0, w = 800, h = 600,
  Bitmap{ name = 'paper', x = 40, y = 108, image = 'ui/menu/paper' },
  Text{ name = 'centertext1', x = 100, y = 30, w = 600, h = 30, font = kMenuFont, flags = kHAlignCenter },
  Text{ name = 'centertext2', x = 100, y = 66, w = 600, h = 24, font = kSmallFont, flags = kHAlignCenter },
  BackButton( 'back', 660, 550, 'back', function() CloseWindow() end ),
}
-- Eight rows of 48 on the paper, 4 apart so that the title buttons do not touch.
for n = 1, 8 do
  local y = 116 + 52 * ( n - 1 )
  table.insert( xsell, Text{ name = 'descrip' .. n, x = 240, y = y, w = 500, h = 48, font = kPaperFont,
    flags = kVAlignCenter } )
  -- Placed by its centre: the window moves each button up and left by half its size.
  local picture = n <= kTitlePictures and 'xsell/game' .. n or 'xsell/visit'
  table.insert( xsell, Button{ name = 'xsellbutton' .. n, x = 140, y = y + 24, graphics = { picture, picture, picture },
    command = function() LaunchGameLink( n ) end } )
end

MakeDialog{
  Bitmap{ name = 'backdrop', x = 0, y = 0, image = 'ui/menu/backdrop' },
  XSellWindow( xsell ),
}
SetupXSell()
