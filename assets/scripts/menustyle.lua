-- Looks and helpers shared by the menu screens.
kMenuFont = { 'fonts/default.mvec', 20, { 1, 1, 1, 1 } }
kSmallFont = { 'fonts/default.mvec', 16, { 1, 1, 1, 1 } }
kFieldFont = { 'fonts/default.mvec', 20, { 0.16, 0.1, 0.06, 1 } }
kPaperFont = { 'fonts/default.mvec', 16, { 0.16, 0.1, 0.06, 1 } }
kTitleFont = { 'fonts/bold.mvec', 30, { 1, 0.9, 0.6, 1 } }
kShadowFont = { 'fonts/bold.mvec', 30, { 0, 0, 0, 0.6 } }
kCentred = kHAlignCenter + kVAlignCenter
kMenuButtonGraphics = { 'ui/menu/button_normal', 'ui/menu/button_pressed', 'ui/menu/button_over' }
kSmallButtonGraphics = { 'ui/menu/small_normal', 'ui/menu/small_pressed', 'ui/menu/small_over' }
-- A radio button's looks: off, on (also while pressed), off under the mouse, on under the mouse.
kRadioGraphics = { 'ui/menu/small_normal', 'ui/menu/small_on', 'ui/menu/small_over', 'ui/menu/small_on' }
kToggleGraphics = { 'ui/menu/check_normal', 'ui/menu/check_on', 'ui/menu/check_over', 'ui/menu/check_on' }
kCafeGraphics = { 'map/cafe_normal', 'map/cafe_on', 'map/cafe_over', 'map/cafe_on' }
MapLockedButtonGraphics = { 'map/locked', 'map/locked', 'map/locked' }
MapGoalButtonGraphics = { 'map/goal_normal', 'map/goal_pressed', 'map/goal_over', 'map/goal_on' }
MapExpertButtonGraphics = { 'map/expert_normal', 'map/expert_pressed', 'map/expert_over', 'map/expert_on' }

-- A button's label, centred on the whole button.
function ButtonLabel( w, h, font, label )
  return Text{ name = 'label', x = 0, y = 0, w = w, h = h, font = font, flags = kCentred, label = label }
end

-- A push button of the menus with a string-table label. `style` adds keys to the button, such
-- as cancel = true for the button that Escape presses.
function MenuButton( name, x, y, label, command, style )
  local button = style or {}
  button.name, button.x, button.y, button.graphics, button.command = name, x, y, kMenuButtonGraphics, command
  table.insert( button, ButtonLabel( 200, 40, kMenuFont, GetString( label ) ) )
  return Button( button )
end

-- The small push button of the menus; kind kToggle gives a check box, kRadio a choice of a group.
function SmallButton( name, x, y, label, command, kind, style )
  local button = style or {}
  local width, graphics = 120, kSmallButtonGraphics
  if kind == kToggle then
    width, graphics = 160, kToggleGraphics
  elseif kind == kRadio then
    graphics = kRadioGraphics
  end
  button.name, button.x, button.y, button.type, button.graphics, button.command =
    name, x, y, kind or kPush, graphics, command
  table.insert( button, ButtonLabel( width, 32, kSmallFont, GetString( label ) ) )
  return Button( button )
end

-- The Back, Cancel and Quit buttons: Escape presses them.
function BackButton( name, x, y, label, command )
  return SmallButton( name, x, y, label, command, kPush, { cancel = true } )
end

-- A player's text (a name) as it was typed: a backslash before each '<' and '\' keeps the text
-- windows from reading it as markup.
function PlainText( text )
  return ( string.gsub( text, '([<\\])', '\\%1' ) )
end

function Title( name, x, y, w, label )
  return Text{ name = name, x = x, y = y, w = w, h = 40, font = kTitleFont, label = GetString( label ) }
end

-- A text field: the edit on a light field, in dark letters.
function TextField( name, x, y, image, edit )
  edit.name, edit.x, edit.y, edit.font = name, x + 8, y + 3, edit.font or kFieldFont
  return Group{ Bitmap{ name = name .. '_field', x = x, y = y, image = image }, TextEdit( edit ) }
end
