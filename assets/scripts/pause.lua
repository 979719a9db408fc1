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
  Bitmap{ name = 'panel', x = 120, y = 190, image = 'ui/panel.png' },
  Text{ name = 'paused', x = 120, y = 210, w = 560, h = 80, label = GetString( 'paused' ),
        font = { 'fonts/bold.mvec', 48, Color( 250, 240, 220 ) }, flags = kHAlignCenter + kVAlignCenter },
  ButtonWithLabel{ name = 'resume', x = 280, y = 310, label = GetString( 'resume' ), close = true,
                   command = Resume },
}
