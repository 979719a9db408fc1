-- The help page of the kitchen: each station with what a click on it does.
ReadFile( 'scripts/menustyle.lua' )

-- One row: the pictures of the thing at the left, its text beside them.
local function Row( name, y, pictures, label )
  local row = { name = name, x = 40, y = y, w = 720, h = 64 }
  for i, picture in ipairs( pictures ) do
    table.insert( row, Bitmap{ name = name .. '_picture' .. i, x = ( i - 1 ) * 44, y = 8, image = picture } )
  end
  table.insert( row, Text{ name = name .. '_text', x = 100, y = 4, w = 620, h = 58, font = kSmallFont,
    label = GetString( label ) } )
  return Window( row )
end

MakeDialog{
  Bitmap{ name = 'backdrop', x = 0, y = 0, image = 'ui/menu/backdrop' },
  Window{ name = 'helpkitchen', x = 0, y = 0, w = 800, h = 600,
    Title( 'title', 300, 16, 300, 'help_kitchen_title' ),
    Row( 'cook', 64, { 'restaurants/1/objects/main_center/station01', 'restaurants/1/items/mc_item01' },
      'help_kitchen_cook' ),
    Row( 'raw', 130, { 'restaurants/1/objects/main_left/item_unready01', 'restaurants/1/objects/main_left/station101' },
      'help_kitchen_raw' ),
    Row( 'done', 196, { 'restaurants/1/objects/main_left/item01', 'restaurants/1/items/ml_item01' },
      'help_kitchen_done' ),
    Row( 'burnt', 262, { 'restaurants/1/objects/main_left/item_bad01' }, 'help_kitchen_burnt' ),
    Row( 'tray', 328, { 'restaurants/1/objects/snack_bottom/station01' }, 'help_kitchen_tray' ),
    Row( 'table', 394, { 'help/kitchen_table' }, 'help_kitchen_table' ),
    Row( 'bin', 460, { 'help/kitchen_bin' }, 'help_kitchen_bin' ),
    BackButton( 'back', 660, 550, 'back', function() CloseWindow() end ),
  },
}
