-- The level screen: the game-loop window with the in-level panels, the pause button and the
-- picture shown in its place while it is hidden.
MakeDialog{
  BWGameLoop{ name = 'bwgameloop', x = 0, y = 0, w = 800, h = 600,
    BWPanelStatus{ name = 'bwpanelstatus', x = 0, y = 0, w = 800, h = 60 },
    BWPanelStars{ name = 'bwpanelstars', x = 0, y = 60, w = 200, h = 40 },
    BWPanelTutorial{ name = 'bwpaneltutorial', x = -1000, y = -1000, w = 300, h = 150 },
    Bitmap{ name = 'underpause', x = 744, y = 544, w = 48, h = 48 },
    Button{ name = 'pause', x = 744, y = 544, w = 48, h = 48, label = 'II',
      command = function() DoModal( 'scripts/pause.lua' ) end },
  },
}
