-- Buttons of the in-level and shop panels: a button's text is a Text window named 'label' inside
-- it. Buttons 120 pixels wide wear the panel button pictures with a light text; narrower ones are
-- their text alone, dark on the panel's paper.
kPanelButtonGraphics = { 'ui/buttons/buttonup', 'ui/buttons/buttondown', 'ui/buttons/buttonrollover' }
kPanelButtonFont = { 'fonts/default.mvec', 16, { 1, 1, 1, 1 } }
kPanelTextButtonFont = { 'fonts/default.mvec', 16, { 0.35, 0.2, 0.1, 1 } }
-- The texts on the panels' light paper, and on the shop's dark borders.
kPanelFont = { 'fonts/default.mvec', 20, { 0.3, 0.17, 0.08, 1 } }
kPanelSmallFont = { 'fonts/default.mvec', 16, { 0.3, 0.17, 0.08, 1 } }
kBorderFont = { 'fonts/default.mvec', 18, { 0.98, 0.94, 0.86, 1 } }

-- A line of a level panel's paper, from its left margin.
function PanelText( name, y, label, h )
  return Text{ name = name, x = 20, y = y, w = 260, h = h or 30, font = kPanelFont, label = label }
end

-- A text of the status board.
function BoardText( name, x, y, w, label )
  return Text{ name = name, x = x, y = y, w = w, h = 20, font = kPanelSmallFont, label = label }
end

-- style: the Button's keys, with 'text' for its label.
function PanelButton( style )
  local font = kPanelTextButtonFont
  if style.graphics or style.w == 120 then
    style.graphics = style.graphics or kPanelButtonGraphics
    font = kPanelButtonFont
  end
  table.insert( style, Text{ name = 'label', x = 0, y = 0, w = style.w, h = style.h, font = font,
    flags = kHAlignCenter + kVAlignCenter, label = style.text } )
  style.text = nil
  return Button( style )
end
