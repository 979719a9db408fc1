-- The hiscore screen: the local table of the current game mode or an online table, ten rows at a
-- time. The window (HiscoreWindow) fills the rows and texts; this script lays them out and shows
-- the buttons that fit the state (GetState: 0 local, 1 and 2 waiting, 4 online, 5 error).
ReadFile( 'scripts/menustyle.lua' )

function RowTexts( k )
  local y = 150 + ( k - 1 ) * 34
  return Text{ name = tostring( k ), x = 40, y = y, w = 50, h = 30, font = kMenuFont, label = '' },
    Bitmap{ name = 'p1_' .. k, x = 92, y = y, image = 'medals/medal' },
    Text{ name = 'name' .. k, x = 130, y = y, w = 220, h = 30, font = kMenuFont, label = '' },
    Text{ name = 'score' .. k, x = 360, y = y, w = 110, h = 30, font = kMenuFont, label = '' }
end

function InfoText( name, y, label, h )
  return Text{ name = name, x = 500, y = y, w = 280, h = h or 60, font = kSmallFont, label = GetString( label ) }
end

gHiscoreLeft = {
  name = 'leftpanel', x = 0, y = 60, w = 480, h = 540,
  Text{ name = 'gamemode', x = 90, y = 10, w = 300, h = 30, font = kMenuFont, label = '' },
  SmallButton( 'gamemodeleft', 20, 50, 'hiscore_previous' ),
  SmallButton( 'gamemoderight', 340, 50, 'hiscore_next' ),
  Text{ name = 'local', x = 40, y = 90, w = 400, h = 30, font = kMenuFont, label = GetString( 'hiscore_local' ) },
  Text{ name = 'topplayers', x = 40, y = 90, w = 400, h = 30, font = kMenuFont, label = GetString( 'hiscore_topplayers' ) },
  Text{ name = 'global', x = 40, y = 90, w = 400, h = 30, font = kMenuFont, label = GetString( 'hiscore_global' ) },
}
for k = 1, 10 do
  for _, child in ipairs( { RowTexts( k ) } ) do
    table.insert( gHiscoreLeft, child )
  end
end

-- Mostly hidden until UpdateText shows what the state needs.
function UpdateButtons()
  local state = GetState()
  local localOnly = IsEnabled( 'hiscorelocal' )
  local idle = state == 0 or state == 4
  EnableWindow( 'gamemodeleft', idle )
  EnableWindow( 'gamemoderight', idle )
  EnableWindow( 'categoryleft', state == 4 )
  EnableWindow( 'categoryright', state == 4 )
  EnableWindow( 'view', state == 0 and not localOnly )
  EnableWindow( 'viewlocal', state ~= 0 )
  EnableWindow( 'submit', state == 0 and not localOnly and ScoreAvailable() )
  -- A page without an address has no button.
  EnableWindow( 'privacy', GetConfig( 'privacyurl', '' ) ~= '' )
  EnableWindow( 'home', GetConfig( 'homeurl', '' ) ~= '' )
end

-- While the submit dialog sends, its fields give way to the progress text.
function SwitchModes( sending )
  EnableWindow( 'submitform', not sending )
  EnableWindow( 'submitconnect', sending )
end

MakeDialog{
  HiscoreWindow{ name = 'hiscore', x = 0, y = 0, w = 800, h = 600,
    Bitmap{ name = 'backdrop', x = 0, y = 0, image = 'ui/menu/backdrop' },
    Title( 'title', 300, 10, 300, 'hiscore_title' ),
    Window( gHiscoreLeft ),
    Bitmap{ name = 'rightpanel', x = 490, y = 100, image = 'ui/menu/panel_side' },
    Bitmap{ name = 'rightpanelsmall', x = 490, y = 100, image = 'ui/menu/panel_side' },
    SmallButton( 'scrollup', 200, 110, 'hiscore_up' ),
    SmallButton( 'scrolldown', 200, 560, 'hiscore_down' ),
    Text{ name = 'category', x = 560, y = 110, w = 160, h = 30, font = kMenuFont, label = '' },
    SmallButton( 'categoryleft', 500, 150, 'hiscore_previous' ),
    SmallButton( 'categoryright', 660, 150, 'hiscore_next' ),
    -- Calls the eye to the note beside it that a score waits to be sent; bold so that its thin
    -- strokes show. No row carries it: it marks the note, not a score.
    Text{ name = 'eligibleasterisk', x = 500, y = 196, w = 20, h = 30, font = { 'fonts/bold.mvec', 28, { 1, 1, 1, 1 } },
      label = '!' },
    Text{ name = 'eligible', x = 520, y = 200, w = 260, h = 60, font = kSmallFont, label = GetString( 'hiscore_eligible' ) },
    InfoText( 'info', 260, 'hiscore_info', 100 ),
    InfoText( 'server', 260, 'hiscore_server' ),
    InfoText( 'error', 260, 'hiscore_server' ),
    InfoText( 'congratulations', 200, 'hiscore_congratulations' ),
    InfoText( 'dnq', 200, 'hiscore_dnq' ),
    InfoText( 'yourrank', 330, 'yourrank' ),
    InfoText( 'yourrankglobalinfo', 330, 'hiscore_rankinfo' ),
    SmallButton( 'view', 520, 420, 'hiscore_view' ),
    SmallButton( 'viewlocal', 520, 420, 'hiscore_viewlocal' ),
    SmallButton( 'submit', 660, 420, 'hiscore_submit' ),
    SmallButton( 'privacy', 520, 480, 'hiscore_privacy', function() LaunchPrivacyPolicy() end ),
    SmallButton( 'home', 660, 480, 'hiscore_home', function() LaunchKorvane() end ),
    BackButton( 'back', 660, 550, 'back', function() CloseWindow() end ),
  },
}
