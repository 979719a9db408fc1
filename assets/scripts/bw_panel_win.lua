-- Stand-in win panel: on to the next level or back to the main menu.
MakeDialog{
  Window{ name = 'panel_win', x = 250, y = 230, w = 300, h = 140,
    Button{ name = 'next', x = 20, y = 50, w = 120, h = 40, label = GetString( 'panel_next' ),
      command = function() CloseWindow() NextLevel() end },
    Button{ name = 'menu', x = 160, y = 50, w = 120, h = 40, label = GetString( 'panel_menu' ),
      command = function() CloseWindow() ToMainMenu() end },
  },
}
