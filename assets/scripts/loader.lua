-- The loading screen between the game's screens: a black page with the progress dial in the
-- middle. The part to load was chosen with SetLoadPart; once it is loaded, the loader swaps this
-- modal window to the part's first screen.
MakeDialog{
  Loader{ name = 'loader', x = 0, y = 0, w = 800, h = 600, progress_pos_x = 372, progress_pos_y = 272 },
}
