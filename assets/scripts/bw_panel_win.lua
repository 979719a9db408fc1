-- A won story level: the score and the customers served; "continue" goes on.
ReadFile( 'scripts/panelstyle.lua' )
-- No level runs behind the panel: Escape must not open the pause window over it.
SetPauseMenuCanShow( false )
ReportLevelEnd( GetCurrLevelNum() == kLastLevel )
MakeDialog{
  BWPanelWin{ name = 'bwpanelwin', x = 0, y = 0, w = 800, h = 600,
    enter_curve = 'config/curves/fx_start.xml', exit_curve = 'config/curves/fx_end.xml',
    Bitmap{ name = 'panel', x = 250, y = -410, w = 300, h = 220, image = 'ui/panels/panel_win',
      PanelText( 'title', 20, GetString( 'panel_won' ) ),
      PanelText( 'score', 60, GetString( 'panel_score', tostring( GetLevelScore() ) ) ),
      PanelText( 'served', 95, GetString( 'panel_served', GetCustomersServedStr() ) ),
      PanelButton{ name = 'continue', x = 90, y = 160, w = 120, h = 40, text = GetString( 'panel_next' ),
        command = function() HideWinPanel() end },
    },
  },
}
