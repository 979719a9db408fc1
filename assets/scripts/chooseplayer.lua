-- Choosing, creating, renaming and deleting players. The window hands the names over through
-- UpdatePlayerChoices; ten radio buttons show them.
ReadFile( 'scripts/menustyle.lua' )

kMaxPlayers = 10

function UpdatePlayerChoices( current, count, names )
  for i = 0, kMaxPlayers - 1 do
    local button = 'button' .. i
    EnableWindow( button, names[ i + 1 ] ~= nil )
    if names[ i + 1 ] then
      SetLabel( button, PlainText( names[ i + 1 ] ) )
    end
    SetButtonToggleState( button, i == current )
  end
  EnableWindow( 'newplayer', count < kMaxPlayers )
  EnableWindow( 'rename', count > 0 )
  EnableWindow( 'delete', count > 0 )
end

-- The name typed into scripts/newplayer.lua, or nil when it was cancelled.
function AskName( initial )
  gPlayerNameInitial, gNameOverChooser = initial, true
  local name = DoModal( 'scripts/newplayer.lua' )
  gPlayerNameInitial, gNameOverChooser = nil, nil
  return name
end

function NewPlayer()
  local name = AskName( nil )
  if name then
    CreateNewUser( name )
    SetPlayerChoices()
  end
end

function RenamePlayer()
  SetCurrentUser( GetCurrentSelectedUser() )
  local name = AskName( GetSelectedPlayerName() )
  if name then
    ChangeCurrentUserName( name )
    SetPlayerChoices()
  end
end

-- Deleting cannot be undone, so it asks first.
function DeletePlayer()
  gDeletePlayerName = GetSelectedPlayerName()
  local answer = DoModal( 'scripts/deleteplayer.lua' )
  gDeletePlayerName = nil
  if answer == 'delete' then
    DeleteUser( GetCurrentSelectedUser() )
    SetPlayerChoices()
  end
end

function ChoosePlayer()
  if GetNumUsers() > 0 then
    SetCurrentUser( GetCurrentSelectedUser() )
  end
  CloseWindow( 'ok' )
end

-- Two columns of five, the even numbers on the left.
function PlayerButton( i, column, row )
  return Button{ name = 'button' .. i, x = 60 + column * 160, y = 70 + row * 40, type = kRadio,
    graphics = kRadioGraphics, ButtonLabel( 120, 32, kSmallFont, '' ) }
end

MakeDialog{
  ChoosePlayerWindow{ name = 'chooseplayer', x = 200, y = 80, w = 400, h = 440,
    Bitmap{ name = 'panel', x = 0, y = 0, image = 'ui/menu/panel_tall' },
    Title( 'title', 30, 15, 340, 'chooseplayer_title' ),
    BeginGroup(), PlayerButton( 0, 0, 0 ), PlayerButton( 1, 1, 0 ), PlayerButton( 2, 0, 1 ), PlayerButton( 3, 1, 1 ),
    PlayerButton( 4, 0, 2 ), PlayerButton( 5, 1, 2 ), PlayerButton( 6, 0, 3 ), PlayerButton( 7, 1, 3 ),
    PlayerButton( 8, 0, 4 ), PlayerButton( 9, 1, 4 ),
    -- Three buttons of 120 in the panel's 400, apart from each other as from the panel's sides.
    SmallButton( 'newplayer', 10, 340, 'chooseplayer_new', NewPlayer ),
    SmallButton( 'rename', 140, 340, 'chooseplayer_rename', RenamePlayer ),
    SmallButton( 'delete', 270, 340, 'chooseplayer_delete', DeletePlayer ),
    SmallButton( 'ok', 60, 390, 'ok', ChoosePlayer, kPush, { default = true } ),
    BackButton( 'cancel', 220, 390, 'cancel', function() CloseWindow( 'cancel' ) end ),
  },
}
