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

MakeDialog{
  Window{ name = 'newplayer', x = 200, y = 200, w = 400, h = 200,
    Title( 'title', 20, 10, 360, 'newplayer_title' ),
    TextEdit{ name = 'nameedit', x = 30, y = 60, w = 340, h = 30, font = kMenuFont, length = 16,
      label = gPlayerNameInitial or GetString( 'newplayer_initial' ), clearinitial = gPlayerNameInitial == nil,
      enablewindow = 'ok' },
    Text{ name = 'nameerror', x = 30, y = 100, w = 340, h = 24, font = kSmallFont, label = '' },
    SmallButton( 'ok', 60, 140, 'ok', AcceptName ),
    SmallButton( 'cancel', 220, 140, 'cancel', function() CloseWindow() end ),
  },
}
EnableWindow( 'ok', gPlayerNameInitial ~= nil )
SetFocus( 'nameedit' )
