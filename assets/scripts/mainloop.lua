-- Opens the main menu. Closing the window asks scripts/quitwindow.lua whether to end the game.
-- The returned function runs as a coroutine, so the dialog can wait for its close message.

ReadFile( 'scripts/host.lua' )

kCream = Color( 250, 240, 220 )

-- A push button in the quit and pause windows' looks, with its label on it.
function ButtonWithLabel( t )
  return Button{ name = t.name, x = t.x, y = t.y, w = 240, h = 56, close = t.close, command = t.command,
                 default = t.default, cancel = t.cancel,
                 graphics = { 'ui/button.png', 'ui/button_down.png', 'ui/button_over.png' },
                 Text{ name = 'label', w = 240, h = 56, label = t.label,
                       font = { 'fonts/bold.mvec', 36, kCream }, flags = kHAlignCenter + kVAlignCenter } }
end

-- The small dialogs' panel in the middle of the screen, with a line of text at its top.
function PanelWithText( name, label, size )
  return Group{
    Bitmap{ name = 'panel', x = 120, y = 190, image = 'ui/panel.png' },
    Text{ name = name, x = 120, y = 210, w = 560, h = 80, label = label,
          font = { 'fonts/bold.mvec', size, kCream }, flags = kHAlignCenter + kVAlignCenter },
  }
end

-- A first start asks for the first player's name before the menu opens; cancelled, the menu's
-- "play" asks again.
local function AskFirstPlayer()
  if GetNumUsers() == 0 then
    local name = DoModal( 'scripts/newplayer.lua' )
    if name then
      CreateNewUser( name )
    end
  end
end

SetConfirmExitCanShow( true )
-- The way back from a game (QuitToMainMenu) closes every modal window above the screen, the
-- menu's own too, so the menu opens again whenever it closes.
return function()
  AskFirstPlayer()
  while true do
    DoModal( 'scripts/mainmenu.lua' )
  end
end
