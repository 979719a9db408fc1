-- More games: the cross-sell window fills the descriptions and buttons from xsell/xsell.xml and
-- hides the numbers it has no game for.
ReadFile( 'scripts/menustyle.lua' )

local xsell = { name = 'xsell', x = 0, y = 0, w = 800, h = 600,
  Text{ name = 'centertext1', x = 100, y = 60, w = 600, h = 30, font = kMenuFont },
  Text{ name = 'centertext2', x = 100, y = 96, w = 600, h = 24, font = kSmallFont },
  SmallButton( 'back', 660, 550, 'back', function() CloseWindow() end ),
}
for n = 1, 8 do
  local y = 140 + 48 * n
  table.insert( xsell, Text{ name = 'descrip' .. n, x = 220, y = y, w = 520, h = 40, font = kSmallFont } )
  -- Placed by its centre: the window moves each button up and left by half its size.
  table.insert( xsell, Button{ name = 'xsellbutton' .. n, x = 150, y = y + 20, graphics = kToggleGraphics,
    command = function() LaunchGameLink( n ) end,
    Text{ name = 'label', x = 8, y = 6, w = 104, h = 20, font = kSmallFont, label = GetString( 'menu_moregames' ) } } )
end

MakeDialog{
  Bitmap{ name = 'backdrop', x = 0, y = 0, image = 'map/background' },
  XSellWindow( xsell ),
}
SetupXSell()
