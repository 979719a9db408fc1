-- The first screen: plain windows until the menus exist.
MakeDialog{
  Window{ name = 'banner', x = 100, y = 80, w = 600, h = 120 },
  Window{ name = 'content', x = 100, y = 240, w = 600, h = 280 },
}
