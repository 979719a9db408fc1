-- The endless upgrade offer: the panel adds a button for each offered upgrade inside 'panel';
-- "upgradelater" keeps the offer for the next time.
ReadFile( 'scripts/panelstyle.lua' )
MakeDialog{
  BWEPanelUpgrade{ name = 'bwepanelupgrade', x = 0, y = 0, w = 800, h = 600,
    enter_curve = 'config/curves/fx_start.xml', exit_curve = 'config/curves/fx_end.xml',
    Bitmap{ name = 'panel', x = 170, y = -430, w = 460, h = 260, image = 'ui/panels/panel_upgrade',
      Text{ name = 'text_desc', x = 20, y = 170, w = 420, h = 30, font = kPanelFont, label = '' },
      PanelButton{ name = 'upgradelater', x = 170, y = 210, w = 120, h = 36, text = GetString( 'panel_upgrade_later' ),
        command = function() HideEndlessUpgradePanel( false ) end },
    },
  },
}
