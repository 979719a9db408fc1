-- The shop's buy confirmation: the upgrade's frame and icon, its description and price. "Buy"
-- buys through the shop's Upgrade; both buttons slide the panel out, "cancel" also on Escape.
ReadFile( 'scripts/panelstyle.lua' )
MakeDialog{
  SHPanelBuy{ name = 'shpanelbuy', x = 0, y = 0, w = 800, h = 600,
    enter_curve = 'config/curves/fx_start.xml', exit_curve = 'config/curves/fx_end.xml',
    Bitmap{ name = 'panel', x = 220, y = -400, w = 360, h = 240, image = 'ui/surfaces/shop_confirm_panel',
      Text{ name = 'title', x = 20, y = 12, w = 320, h = 24, font = kPanelFont, label = GetString( 'shop_confirm' ) },
      Bitmap{ name = 'shop_frame', x = 20, y = 44, w = 100, h = 100 },
      Bitmap{ name = 'icon', x = 38, y = 62, w = 64, h = 64 },
      Text{ name = 'text_desc', x = 130, y = 60, w = 210, h = 40, font = kPanelSmallFont, label = '' },
      Text{ name = 'text_cost', x = 130, y = 108, w = 210, h = 30, font = kPanelFont, label = '' },
      PanelButton{ name = 'buy', x = 40, y = 180, w = 120, h = 40,
        graphics = { 'ui/buttons/shop_button.png', 'ui/buttons/shop_button_p.png', 'ui/buttons/shop_button_a.png' },
        text = GetString( 'shop_buy' ), command = function() Upgrade(); HideBuyPanel() end },
      PanelButton{ name = 'cancel', x = 200, y = 180, w = 120, h = 40,
        graphics = { 'ui/buttons/shop_button.png', 'ui/buttons/shop_button_p.png', 'ui/buttons/shop_button_a.png' },
        text = GetString( 'shop_cancel' ), command = function() HideBuyPanel() end, cancel = true },
    },
  },
}
