-- The main menu: the first screen, at the bottom of the modal windows, so that the way back from
-- the game (QuitToMainMenu) ends here.
ReadFile( 'scripts/menustyle.lua' )
-- No level runs behind the menu: Escape presses Quit and opens no pause window.
SetPauseMenuCanShow( false )
gMenuDepth = GetWindowDepth()

-- The greeting and the change-player button appear once there is a player to greet.
function UpdateWelcome()
  local players = GetNumUsers() > 0
  EnableWindow( 'welcome', players )
  EnableWindow( 'welcome_shadow', players )
  EnableWindow( 'changeplayer', players )
  SetWelcomeName()
end

-- Without a player the game asks for one first.
function EnsurePlayer()
  if GetNumUsers() == 0 then
    DoModal( 'scripts/chooseplayer.lua' )
    UpdateWelcome()
  end
  return GetNumUsers() > 0
end

function OpenMap( mode )
  if EnsurePlayer() then
    SetCurrentGameMode( mode )
    DoModal( 'scripts/map.lua' )
  end
end

MakeDialog{
  MainMenu{ name = 'mainmenu', x = 0, y = 0, w = 800, h = 600,
    Bitmap{ name = 'backdrop', x = 0, y = 0, image = 'ui/menu/backdrop' },
    -- The game's title over its emblem, left of the buttons.
    Text{ name = 'title_shadow', x = 13, y = 153, w = 280, h = 60, flags = kCentred,
      font = { 'fonts/bold.mvec', 44, { 0, 0, 0, 0.6 } }, label = GetString( 'windowtitle' ) },
    Text{ name = 'title', x = 10, y = 150, w = 280, h = 60, flags = kCentred,
      font = { 'fonts/bold.mvec', 44, { 1, 0.9, 0.6, 1 } }, label = GetString( 'windowtitle' ) },
    Bitmap{ name = 'emblem', x = 50, y = 220, image = 'ui/menu/emblem' },
    Text{ name = 'welcome_shadow', x = 202, y = 42, w = 500, h = 40, font = kShadowFont, label = '' },
    Text{ name = 'welcome', x = 200, y = 40, w = 500, h = 40, font = kTitleFont, label = '' },
    MenuButton( 'play', 300, 110, 'menu_play', function() OpenMap( 0 ) end ),
    MenuButton( 'endless', 300, 160, 'menu_endless', function() OpenMap( 1 ) end ),
    MenuButton( 'changeplayer', 300, 210, 'menu_changeplayer',
      function() DoModal( 'scripts/chooseplayer.lua' ); UpdateWelcome() end ),
    MenuButton( 'options', 300, 260, 'menu_options', function() DoModal( 'scripts/options.lua' ) end ),
    MenuButton( 'help', 300, 310, 'menu_help', function() DoModal( 'scripts/help.lua' ) end ),
    MenuButton( 'medals', 300, 360, 'menu_medals',
      function() if EnsurePlayer() then DoModal( 'scripts/medals.lua' ) end end ),
    MenuButton( 'hiscores', 560, 480, 'menu_hiscores',
      function() if EnsurePlayer() then DoModal( 'scripts/hiscore.lua' ) end end ),
    MenuButton( 'credits', 300, 410, 'menu_credits', function() DoModal( 'scripts/credits.lua' ) end ),
    MenuButton( 'moregames', 300, 460, 'menu_moregames', function() DoModal( 'scripts/xsell.lua' ) end ),
    MenuButton( 'mossgate', 560, 540, 'menu_family', function() ToMossgate() end ),
    MenuButton( 'quit', 300, 520, 'menu_quit', function() DoModal( 'scripts/quitwindow.lua' ) end, { cancel = true } ),
  },
}
