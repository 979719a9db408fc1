-- Stand-in start panel of a story level: one button that starts the clock.
MakeDialog{
  Window{ name = 'panel_start', x = 300, y = 250, w = 200, h = 100,
    Button{ name = 'start', x = 50, y = 30, w = 100, h = 40, label = GetString( 'panel_start' ),
      command = function() SetGamePause( false ) CloseWindow() end },
  },
}
