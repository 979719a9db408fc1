-- The introduction of an endless game: "start" lets the panel slide out and the game begin.
ReadFile( 'scripts/panelstyle.lua' )
-- The level waits behind the panel: Escape opens the pause window once the panel has let it start.
SetPauseMenuCanShow( false )
ReportGameStart()
MakeDialog{
  BWEPanelStart{ name = 'bwepanelstart', x = 0, y = 0, w = 800, h = 600,
    enter_curve = 'config/curves/fx_start.xml', exit_curve = 'config/curves/fx_end.xml',
    wink_x = '468', wink_y = '320',  -- the heroine's portrait in the board's lower right corner
    Bitmap{ name = 'panel', x = 250, y = -410, w = 300, h = 220, image = 'ui/panels/panel_endless_start',
      PanelText( 'title', 20, GetString( 'panel_endless' ) ),
      PanelText( 'rules', 60, GetString( 'panel_endless_rules' ), 60 ),
      PanelButton{ name = 'start', x = 90, y = 160, w = 120, h = 40, text = GetString( 'panel_start' ),
        command = function() HideEndlessStartPanel() end },
    },
  },
}
