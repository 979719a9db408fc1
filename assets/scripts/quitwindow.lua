-- Asks before the game ends: "yes" (Enter) ends it, "no" (Escape) goes back to where the player was.
MakeDialog{
  name = 'quit_window',
  PanelWithText( 'question', GetString( 'quitquestion' ), 32 ),
  ButtonWithLabel{ name = 'yes', x = 150, y = 310, label = GetString( 'yes' ), close = true, default = true,
                   command = function() PostMessage( CreateNamedMessage( kQuitNow, 'quit' ) ) end },
  ButtonWithLabel{ name = 'no', x = 410, y = 310, label = GetString( 'no' ), close = true, cancel = true },
}
