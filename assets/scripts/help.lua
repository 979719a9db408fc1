-- The help page of the ten guests and their colours.
ReadFile( 'scripts/menustyle.lua' )

StartHelpScreenTimer()

-- Each guest's word of what it is, under its feet (x, y as the panel below places the guest).
function Caption( k, x, y )
  return Text{ name = 'guest' .. k, x = x - 66, y = y + 6, w = 132, h = 44, font = kSmallFont, flags = kHAlignCenter,
    label = GetString( 'help_guest' .. k ) }
end

MakeDialog{
  Bitmap{ name = 'backdrop', x = 0, y = 0, image = 'ui/menu/backdrop' },
  BWPanelHelp4{ name = 'help', x = 0, y = 0, w = 800, h = 600,
    customer1x = 80, customer1y = 200, customer2x = 220, customer2y = 200, customer3x = 360, customer3y = 200,
    customer4x = 500, customer4y = 200, customer5x = 640, customer5y = 200,
    customer6x = 80, customer6y = 400, customer7x = 220, customer7y = 400, customer8x = 360, customer8y = 400,
    customer9x = 500, customer9y = 400, customer10x = 640, customer10y = 400,
    Title( 'title', 300, 20, 300, 'help_title' ),
    Caption( 1, 80, 200 ), Caption( 2, 220, 200 ), Caption( 3, 360, 200 ), Caption( 4, 500, 200 ), Caption( 5, 640, 200 ),
    Caption( 6, 80, 400 ), Caption( 7, 220, 400 ), Caption( 8, 360, 400 ), Caption( 9, 500, 400 ), Caption( 10, 640, 400 ),
    Text{ name = 'helptext', x = 100, y = 508, w = 540, h = 52, font = kMenuFont, label = GetString( 'help_text' ) },
    SmallButton( 'kitchen', 530, 562, 'help_kitchen_button', function() DoModal( 'scripts/help_kitchen.lua' ) end ),
    BackButton( 'back', 660, 550, 'back', function() CloseWindow() end ),
  },
}
