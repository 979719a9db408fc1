-- Asks before the game ends: "yes" ends it, "no" goes back to where the player was.
MakeDialog{
  name = 'quit_window',
  Bitmap{ name = 'panel', x = 120, y = 190, image = 'ui/panel.png' },
  Text{ name = 'question', x = 120, y = 210, w = 560, h = 80, label = GetString( 'quitquestion' ),
        font = { 'fonts/default.mvec', 32, Color( 250, 240, 220 ) }, flags = kHAlignCenter + kVAlignCenter },
  ButtonWithLabel{ name = 'yes', x = 150, y = 310, label = GetString( 'yes' ), close = true,
                   command = function() PostMessage( CreateNamedMessage( kQuitNow, 'quit' ) ) end },
  ButtonWithLabel{ name = 'no', x = 410, y = 310, label = GetString( 'no' ), close = true },
}
