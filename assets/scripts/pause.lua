-- The pause window. The event loop opens it again after every event while the game window is
-- inactive unless the pause-menu flag is clear, so the flag stays clear while it is shown.
local function Resume()
  SetGamePause( false )
  SetPauseMenuCanShow( true )
end

SetPauseMenuCanShow( false )
SetGamePause( true )
MakeDialog{
  name = 'panel_pause',
  PanelWithText( 'paused', GetString( 'paused' ), 48 ),
  ButtonWithLabel{ name = 'resume', x = 280, y = 310, label = GetString( 'resume' ), close = true,
                   command = Resume },
}
