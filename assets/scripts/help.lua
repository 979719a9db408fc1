-- The help page of the ten guests and their colours.
ReadFile( 'scripts/menustyle.lua' )

StartHelpScreenTimer()
MakeDialog{
  Bitmap{ name = 'backdrop', x = 0, y = 0, image = 'ui/menu/backdrop' },
  BWPanelHelp4{ name = 'help', x = 0, y = 0, w = 800, h = 600,
    customer1x = 80, customer1y = 200, customer2x = 220, customer2y = 200, customer3x = 360, customer3y = 200,
    customer4x = 500, customer4y = 200, customer5x = 640, customer5y = 200,
    customer6x = 80, customer6y = 400, customer7x = 220, customer7y = 400, customer8x = 360, customer8y = 400,
    customer9x = 500, customer9y = 400, customer10x = 640, customer10y = 400,
    Title( 'title', 300, 20, 300, 'help_title' ),
    Text{ name = 'helptext', x = 100, y = 508, w = 540, h = 52, font = kMenuFont, label = GetString( 'help_text' ) },
    SmallButton( 'kitchen', 530, 562, 'help_kitchen_button', function() DoModal( 'scripts/help_kitchen.lua' ) end ),
    BackButton( 'back', 660, 550, 'back', function() CloseWindow() end ),
  },
}
