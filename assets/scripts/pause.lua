-- The pause window. The event loop opens it again after every event while the game window is
-- inactive unless the pause-menu flag is clear, so the flag stays clear while it is shown; Escape
-- presses "resume". "menu" leaves the level for the main menu as a won panel that goes back to
-- the menu does; the flag then stays clear, as no level runs.
local function Resume()
  SetGamePause( false )
  ReportPause( false )
  SetPauseMenuCanShow( true )
end

local function LeaveToMenu()
  SetGamePause( false )
  ReportPause( false )
  ToMainMenu()
end

SetPauseMenuCanShow( false )
SetGamePause( true )
ReportPause( true )
MakeDialog{
  name = 'panel_pause',
  PanelWithText( 'paused', GetString( 'paused' ), 48 ),
  ButtonWithLabel{ name = 'resume', x = 150, y = 310, label = GetString( 'resume' ), close = true,
                   command = Resume },
  ButtonWithLabel{ name = 'menu', x = 410, y = 310, label = GetString( 'panel_menu' ), close = true,
                   command = LeaveToMenu },
}
