-- Asks before a player is deleted, since nothing brings the player back: Delete returns 'delete'
-- through CloseWindow, Cancel (Escape) nothing. gDeletePlayerName is the player's name. Like the
-- name dialog it covers the choose-player screen, its buttons over that screen's OK and Cancel.
ReadFile( 'scripts/menustyle.lua' )

MakeDialog{
  Window{ name = 'deleteplayer', x = 200, y = 80, w = 400, h = 440,
    Bitmap{ name = 'panel', x = 0, y = 0, image = 'ui/menu/panel_tall' },
    Title( 'title', 30, 15, 340, 'deleteplayer_title' ),
    Text{ name = 'question', x = 30, y = 100, w = 340, h = 120, font = kMenuFont, flags = kCentred,
      label = GetString( 'deleteplayer_question', PlainText( gDeletePlayerName ) ) },
    SmallButton( 'delete', 60, 390, 'chooseplayer_delete', function() CloseWindow( 'delete' ) end ),
    BackButton( 'cancel', 220, 390, 'cancel', function() CloseWindow() end ),
  },
}
