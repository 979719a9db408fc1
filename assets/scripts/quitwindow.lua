-- Asked when the player closes the window. It quits at once until the game has a dialog for it.
PostMessage( CreateNamedMessage( kQuitNow, 'quit' ) )
