-- Stand-in comic scene after the last level: one button back to the main menu, through the loader.
MakeDialog{
  Window{ name = 'comic', x = 250, y = 230, w = 300, h = 140,
    Button{ name = 'menu', x = 90, y = 50, w = 120, h = 40, label = GetString( 'panel_menu' ),
      command = function() SetLoadPart( 1 ); SwapToModal( 'scripts/loader.lua' ) end },
  },
}
