-- The first screen until the main menu takes its place: the game's name, a greeting button and a
-- way out. The screen tests look for the backdrop's colours and the greeting.
local gold = Color( 255, 208, 64 )

MakeDialog{
  name = 'title_screen',
  Bitmap{ name = 'backdrop', x = 0, y = 0, image = 'ui/backdrop.png' },
  Text{ name = 'title', x = 0, y = 100, w = 800, h = 100, label = GetString( 'windowtitle' ),
        font = { 'fonts/bold.mvec', 80, gold }, flags = kHAlignCenter + kVAlignCenter },
  Text{ name = 'greeting', x = 0, y = 230, w = 800, h = 50, label = '',
        font = { 'fonts/default.mvec', 30, kCream }, flags = kHAlignCenter + kVAlignCenter },
  ButtonWithLabel{ name = 'hello', x = 280, y = 320, label = GetString( 'hellobutton' ),
                   command = function() SetLabel( 'greeting', GetString( 'greeting' ) ) end },
  ButtonWithLabel{ name = 'quit', x = 280, y = 420, label = GetString( 'quitbutton' ),
                   command = function() DoModal( 'scripts/quitwindow.lua' ) end },
}
