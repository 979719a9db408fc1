-- The level screen: the game-loop window with the in-level panels, the pause button and the
-- picture shown in its place while it is hidden.
ReadFile( 'scripts/panelstyle.lua' )
gScreenDepth = GetWindowDepth()
gReportedScore = nil
MakeDialog{
  BWGameLoop{ name = 'bwgameloop', x = 0, y = 0, w = 800, h = 600,
    -- The time dial stands on the board: the panel draws nothing outside its own rectangle.
    BWPanelStatus{ name = 'bwpanelstatus', x = 0, y = 600, w = 800, h = 60,
      start_pos_x = 0, start_pos_y = 600, end_pos_x = 0, end_pos_y = 540, move_speed = 240,
      timer_pos_x = 12, timer_pos_y = 2, progress_pos_x = 760, progress_pos_y = 4,
      Bitmap{ name = 'board', x = 0, y = 0, w = 800, h = 60, image = 'ui/panels/status' },
      BoardText( 'level', 90, 8, 120, '' ),
      BoardText( 'score', 240, 8, 140, '0' ),
      BoardText( 'goal', 400, 8, 80, GetString( 'panel_goal', '' ) ),
      BoardText( 'expert', 400, 8, 80, GetString( 'panel_expert', '' ) ),
      BoardText( 'goal_expert_score', 480, 8, 100, '0' ),
      BoardText( 'open', 600, 8, 80, GetString( 'status_open' ) ),
      BoardText( 'closed', 600, 8, 80, GetString( 'status_closed' ) ),
      BoardText( 'upgrade', 600, 34, 80, GetString( 'panel_upgrade' ) ),
      Button{ name = 'upgradebutton', x = 680, y = 10, w = 64, h = 40,
        graphics = { 'ui/buttons/upgradebutton.png' },
        command = function() DoModal( 'scripts/bwe_panel_upgrade.lua' ) end },
    },
    BWPanelStars{ name = 'bwpanelstars', x = 0, y = -40, w = 200, h = 40,
      start_pos_x = 0, start_pos_y = -40, end_pos_x = 0, end_pos_y = 0, move_speed = 160 },
    -- Covers the screen while shown; clicks on it fall through to the level beneath.
    BWPanelTutorial{ name = 'bwpaneltutorial', x = -1000, y = -1000, w = 800, h = 600,
      Bitmap{ name = 'hint', x = 0, y = 0, w = 300, h = 96, image = 'ui/surfaces/panel_tutorial_level',
        Bitmap{ name = 'hintface', x = 12, y = 6, w = 64, h = 64, image = 'ui/surfaces/tutorial_hint' },
        Text{ name = 'tutorialtext', x = 84, y = 8, w = 202, h = 80, font = kPanelSmallFont, label = '' },
        PanelButton{ name = 'skiptutorial', x = 12, y = 70, w = 64, h = 20, text = GetString( 'tutorial_skip' ),
          command = function() SkipTutorial() end },
      },
    },
    Bitmap{ name = 'underpause', x = 744, y = 544, w = 48, h = 48 },
    PanelButton{ name = 'pause', x = 744, y = 544, w = 48, h = 48, text = 'II',
      command = function() DoModal( 'scripts/pause.lua' ) end },
  },
}
