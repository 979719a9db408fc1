-- The end of an endless game: the score and the customers served; play again, quit to the main
-- menu (Escape) or see the hiscores.
ReadFile( 'scripts/panelstyle.lua' )
-- No level runs behind the panel: Escape must not open the pause window over it.
SetPauseMenuCanShow( false )
ReportLevelEnd( true )
OfferRestart()
MakeDialog{
  BWEPanelFail{ name = 'bwepanelfinish', x = 0, y = 0, w = 800, h = 600,
    enter_curve = 'config/curves/fx_start.xml', exit_curve = 'config/curves/fx_end.xml',
    Bitmap{ name = 'panel', x = 250, y = -430, w = 300, h = 260, image = 'ui/panels/panel_endless_finish',
      PanelText( 'score', 60, GetString( 'panel_score', tostring( GetLevelScore() ) ) ),
      PanelText( 'served', 95, GetString( 'panel_served', GetCustomersServedEndlessStr() ) ),
      -- Framed buttons, two over one: three side by side would be too narrow for their frames.
      PanelButton{ name = 'tryagain', x = 20, y = 145, w = 120, h = 40, text = GetString( 'panel_retry' ),
        command = function() ReportRestartPressed() SetEndlessFinishlResult( 0 ) HideEndlessFailPanel() end },
      PanelButton{ name = 'highscores', x = 160, y = 145, w = 120, h = 40, text = GetString( 'panel_hiscores' ),
        command = function() SetEndlessFinishlResult( 2 ) HideEndlessFailPanel() end },
      PanelButton{ name = 'quit', x = 90, y = 200, w = 120, h = 40, text = GetString( 'panel_quit' ), cancel = true,
        command = function() SetEndlessFinishlResult( 1 ) HideEndlessFailPanel() end },
    },
  },
}
