-- Stand-in finish panel of an endless level: the hiscores or the main menu.
MakeDialog{
  Window{ name = 'panel_finish', x = 250, y = 230, w = 300, h = 140,
    Button{ name = 'hiscores', x = 20, y = 50, w = 120, h = 40, label = GetString( 'panel_hiscores' ),
      command = function() CloseWindow() ToHighscore() end },
    Button{ name = 'menu', x = 160, y = 50, w = 120, h = 40, label = GetString( 'panel_menu' ),
      command = function() CloseWindow() ToMainMenu() end },
  },
}
