-- Asks for a player's name; returns it through CloseWindow, or nothing when cancelled. A new name
-- starts from a hint that the first key or click clears; a rename starts from the old name.
ReadFile( 'scripts/menustyle.lua' )

function AcceptName()
  local name = TrimSpaces( GetLabel( 'nameedit' ) )
  if name == '' then
    return
  end
  if name ~= gPlayerNameInitial and IsNameInUse( name ) then
    SetLabel( 'nameerror', GetString( 'nameinuse' ) )
    return
  end
  CloseWindow( name )
end

-- It covers the choose-player screen it opens from, OK and Cancel over that screen's own, so that
-- only one pair shows.
MakeDialog{
  Window{ name = 'newplayer', x = 200, y = 80, w = 400, h = 440,
    Bitmap{ name = 'panel', x = 0, y = 0, image = 'ui/menu/panel_tall' },
    Title( 'title', 30, 15, 340, 'newplayer_title' ),
    TextField( 'nameedit', 30, 100, 'ui/menu/field', { w = 324, h = 26, length = 16,
      label = gPlayerNameInitial or GetString( 'newplayer_initial' ), clearinitial = gPlayerNameInitial == nil,
      enablewindow = 'ok' } ),
    Text{ name = 'nameerror', x = 30, y = 140, w = 340, h = 24, font = kSmallFont, label = '' },
    SmallButton( 'ok', 60, 390, 'ok', AcceptName, kPush, { default = true } ),
    BackButton( 'cancel', 220, 390, 'cancel', function() CloseWindow() end ),
  },
}
EnableWindow( 'ok', gPlayerNameInitial ~= nil )
SetFocus( 'nameedit' )
