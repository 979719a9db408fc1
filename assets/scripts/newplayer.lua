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

-- Opened from the choose-player screen (gNameOverChooser set) it covers that screen, OK and Cancel
-- over the screen's own, so that only one pair shows; at the first start it is the small panel.
local kLayout = { y = 150, h = 300, panel = 'ui/menu/panel', titlex = 20, titley = 30, buttons = 220 }
if gNameOverChooser then
  kLayout = { y = 80, h = 440, panel = 'ui/menu/panel_tall', titlex = 30, titley = 15, buttons = 390 }
end

MakeDialog{
  Window{ name = 'newplayer', x = 200, y = kLayout.y, w = 400, h = kLayout.h,
    Bitmap{ name = 'panel', x = 0, y = 0, image = kLayout.panel },
    Title( 'title', kLayout.titlex, kLayout.titley, 340, 'newplayer_title' ),
    TextField( 'nameedit', 30, 100, 'ui/menu/field', { w = 324, h = 26, length = 16,
      label = gPlayerNameInitial or GetString( 'newplayer_initial' ), clearinitial = gPlayerNameInitial == nil,
      enablewindow = 'ok' } ),
    Text{ name = 'nameerror', x = 30, y = 140, w = 340, h = 24, font = kSmallFont, label = '' },
    SmallButton( 'ok', 60, kLayout.buttons, 'ok', AcceptName, kPush, { default = true } ),
    BackButton( 'cancel', 220, kLayout.buttons, 'cancel', function() CloseWindow() end ),
  },
}
EnableWindow( 'ok', gPlayerNameInitial ~= nil )
SetFocus( 'nameedit' )
