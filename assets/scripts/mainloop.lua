-- Opens the first screen. Closing the window asks scripts/quitwindow.lua, which ends the game.
-- The returned function runs as a coroutine, so the dialog can wait for its close message.
SetConfirmExitCanShow( true )
return function() DoModal( 'scripts/title.lua' ) end
