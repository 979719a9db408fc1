-- Looks and helpers shared by the menu screens.
kMenuFont = { 'fonts/default.mvec', 20, { 1, 1, 1, 1 } }
kSmallFont = { 'fonts/default.mvec', 16, { 1, 1, 1, 1 } }
kTitleFont = { 'fonts/bold.mvec', 30, { 1, 0.9, 0.6, 1 } }
kShadowFont = { 'fonts/bold.mvec', 30, { 0, 0, 0, 0.6 } }
kMenuButtonGraphics = { 'ui/menu/button_normal', 'ui/menu/button_pressed', 'ui/menu/button_over' }
kToggleGraphics = { 'ui/menu/small_normal', 'ui/menu/small_pressed', 'ui/menu/small_over', 'ui/menu/small_on' }
kCafeGraphics = { 'map/cafe_normal', 'map/cafe_pressed', 'map/cafe_over', 'map/cafe_on' }
MapLockedButtonGraphics = { 'map/locked', 'map/locked', 'map/locked' }
MapGoalButtonGraphics = { 'map/goal_normal', 'map/goal_pressed', 'map/goal_over', 'map/goal_on' }
MapExpertButtonGraphics = { 'map/expert_normal', 'map/expert_pressed', 'map/expert_over', 'map/expert_on' }

-- A push button of the menus with a string-table label.
function MenuButton( name, x, y, label, command )
  return Button{ name = name, x = x, y = y, graphics = kMenuButtonGraphics, command = command,
    Text{ name = 'label', x = 10, y = 8, w = 180, h = 24, font = kMenuFont, label = GetString( label ) } }
end

function SmallButton( name, x, y, label, command, kind )
  return Button{ name = name, x = x, y = y, type = kind or kPush, graphics = kToggleGraphics, command = command,
    Text{ name = 'label', x = 8, y = 6, w = 104, h = 20, font = kSmallFont, label = GetString( label ) } }
end

function Title( name, x, y, w, label )
  return Text{ name = name, x = x, y = y, w = w, h = 40, font = kTitleFont, label = GetString( label ) }
end
