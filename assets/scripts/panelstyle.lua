-- Buttons of the in-level and shop panels: a button's text is a Text window named 'label' inside
-- it. Buttons 120 pixels wide wear the panel button pictures with a light text; narrower ones are
-- their text alone, dark on the panel's paper.
kPanelButtonGraphics = { 'ui/buttons/buttonup', 'ui/buttons/buttondown', 'ui/buttons/buttonrollover' }
kPanelButtonFont = { 'fonts/default.mvec', 16, { 1, 1, 1, 1 } }
kPanelTextButtonFont = { 'fonts/default.mvec', 16, { 0.35, 0.2, 0.1, 1 } }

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
