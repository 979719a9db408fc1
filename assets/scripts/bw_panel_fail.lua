-- Stand-in fail panel: the same level again or back to the main menu.
MakeDialog{
  Window{ name = 'panel_fail', x = 250, y = 230, w = 300, h = 140,
    Button{ name = 'retry', x = 20, y = 50, w = 120, h = 40, label = GetString( 'panel_retry' ),
      command = function() CloseWindow() ResetLevel( true ) end },
    Button{ name = 'menu', x = 160, y = 50, w = 120, h = 40, label = GetString( 'panel_menu' ),
      command = function() CloseWindow() ToMainMenu() end },
  },
}
