-- The nine medals, each named at full strength: an earned one shows its star on the disc beside
-- its name, one not yet earned the empty disc. The window hides the stars not earned (and fades
-- a text named as its medal, which this screen has none of: a faded name cannot be read).
ReadFile( 'scripts/menustyle.lua' )

function MedalRow( k )
  local name = GetConfig( 'qxgamemedalname' .. k )
  local y = 60 + ( k - 1 ) * 52
  return Bitmap{ name = name .. '_slot', x = 220, y = y, image = 'medals/slot' },
    Bitmap{ name = name .. '_pic', x = 220, y = y, image = 'medals/medal' },
    Text{ name = name .. '_name', x = 280, y = y + 12, w = 320, h = 24, font = kMenuFont, label = GetString( name ) }
end

function MedalRows()
  local rows = {}
  for k = 1, 9 do
    for _, window in ipairs( { MedalRow( k ) } ) do
      table.insert( rows, window )
    end
  end
  return rows
end

gMedalDialog = {
  name = 'medals', x = 0, y = 0, w = 800, h = 600,
  Bitmap{ name = 'backdrop', x = 0, y = 0, image = 'ui/menu/backdrop' },
  Title( 'title', 300, 10, 300, 'medals_title' ),
}
for _, row in ipairs( MedalRows() ) do
  table.insert( gMedalDialog, row )
end
table.insert( gMedalDialog, BackButton( 'back', 660, 550, 'back', function() CloseWindow() end ) )
MakeDialog{ MedalsWindow( gMedalDialog ) }
