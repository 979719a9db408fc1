-- The shop between two story levels: the scene and its strip of upgrade buttons, the roll arrows,
-- the description of the hovered upgrade, the cash, and the ways on to the level and back to the
-- menu (Escape). The shop window fills the screen; the strip window clips the buttons it shows.
ReadFile( 'scripts/panelstyle.lua' )
-- No level runs in the shop: Escape leaves it by "tomainmenu" and opens no pause window.
SetPauseMenuCanShow( false )
gScreenDepth = GetWindowDepth()
MakeDialog{
  SHShopLoop{ name = 'shshoploop', x = 0, y = 0, w = 800, h = 600,
    Bitmap{ name = 'border_top', x = 0, y = 0, w = 800, h = 40, image = 'shop/border_top' },
    Bitmap{ name = 'border_bottom', x = 0, y = 440, w = 800, h = 160, image = 'shop/border_bottom' },
    SHButtonsPanel{ name = 'shbuttonspanel', x = 60, y = 450, w = 680, h = 100 },
    Button{ name = 'left_arrow', x = 10, y = 470, w = 40, h = 60,
      graphics = { 'ui/buttons/shop_arrow_l.png', 'ui/buttons/shop_arrow_l_p.png', 'ui/buttons/shop_arrow_l_a.png' },
      command = function() RollLeft() end },
    Button{ name = 'right_arrow', x = 750, y = 470, w = 40, h = 60,
      graphics = { 'ui/buttons/shop_arrow_r.png', 'ui/buttons/shop_arrow_r_p.png', 'ui/buttons/shop_arrow_r_a.png' },
      command = function() RollRight() end },
    Text{ name = 'description', x = 60, y = 556, w = 440, h = 30, font = kBorderFont, label = '' },
    -- Low in the top border: the tutorial's arrow, which the border hides, ends at the border's edge.
    Text{ name = 'cash', x = 20, y = 14, w = 200, h = 24, font = kBorderFont, label = '' },
    PanelButton{ name = 'tomainmenu', x = 520, y = 556, w = 120, h = 36,
      graphics = { 'ui/buttons/shop_button.png', 'ui/buttons/shop_button_p.png', 'ui/buttons/shop_button_a.png' },
      text = GetString( 'panel_menu' ), command = function() ToMenu() end, cancel = true },
    PanelButton{ name = 'continue', x = 660, y = 556, w = 120, h = 36,
      graphics = { 'ui/buttons/shop_button.png', 'ui/buttons/shop_button_p.png', 'ui/buttons/shop_button_a.png' },
      text = GetString( 'panel_next' ), command = function() ToGame() end },
    SHPanelTutorial{ name = 'bwpaneltutorialsh', x = -1000, y = -1000, w = 800, h = 600,
      Bitmap{ name = 'hintsh', x = 0, y = 0, w = 300, h = 150, image = 'ui/surfaces/panel_tutorial',
        Bitmap{ name = 'hintface', x = 10, y = 10, w = 64, h = 64, image = 'ui/surfaces/tutorial_hint' },
        Text{ name = 'tutorialtext', x = 80, y = 14, w = 206, h = 90, font = kPanelSmallFont, label = '' },
        PanelButton{ name = 'skiptutorial', x = 196, y = 110, w = 90, h = 28, text = GetString( 'tutorial_skip' ),
          command = function() SkipSHTutorial() end } } },
  },
}
