-- The first load after start-up, over the main menu: only the progress dial shows. It loads the
-- menus' pictures and closes itself.
MakeDialog{
  StartLoader{ name = 'start_loader', x = 0, y = 0, w = 800, h = 600, progress_pos_x = 372, progress_pos_y = 272 },
}
