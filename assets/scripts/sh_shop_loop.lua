-- Stand-in shop between two levels: nothing to buy yet, one button on to the level.
MakeDialog{
  Window{ name = 'shop', x = 250, y = 230, w = 300, h = 140,
    Button{ name = 'play', x = 90, y = 50, w = 120, h = 40, label = GetString( 'panel_next' ),
      command = function() SwapToModal( 'scripts/bw_game_loop.lua' ) end },
  },
}
