-- A failed story level: the score against the goal; "tryagain" plays the level again.
ReadFile( 'scripts/panelstyle.lua' )
-- No level runs behind the panel: Escape must not open the pause window over it.
SetPauseMenuCanShow( false )
ReportLevelEnd( true )
OfferRestart()
MakeDialog{
  BWPanelFail{ name = 'bwpanelfail', x = 0, y = 0, w = 800, h = 600,
    enter_curve = 'config/curves/fx_start.xml', exit_curve = 'config/curves/fx_end.xml',
    Bitmap{ name = 'panel', x = 250, y = -410, w = 300, h = 220, image = 'ui/panels/panel_fail',
      PanelText( 'title', 20, GetString( 'panel_failed' ) ),
      PanelText( 'score', 60, GetString( 'panel_score', tostring( GetLevelScore() ) ) ),
      PanelText( 'goal', 95, GetString( 'panel_goal', GetLevelGoalStr() ) ),
      PanelButton{ name = 'tryagain', x = 90, y = 160, w = 120, h = 40, text = GetString( 'panel_retry' ),
        command = function() ReportRestartPressed() HideFailPanel() end },
    },
  },
}
