-- The introduction of a story level: the level, its goal and expert target, and a word on what is
-- new in it; "start" lets the panel slide out and the level begin.
ReadFile( 'scripts/panelstyle.lua' )
-- The level waits behind the panel: Escape opens the pause window once the panel has let it start.
SetPauseMenuCanShow( false )
ReportGameStart()
-- What a level brings that the tutorials do not show, by level number.
local kLevelNews = { [2] = 'panel_new_coffee' }
local news = kLevelNews[ GetCurrLevelNum() ]
MakeDialog{
  BWPanelStart{ name = 'bwpanelstart', x = 0, y = 0, w = 800, h = 600,
    enter_curve = 'config/curves/fx_start.xml', exit_curve = 'config/curves/fx_end.xml',
    wink_x = '468', wink_y = '200',  -- the heroine's portrait over the board's "Ready?"
    Bitmap{ name = 'panel', x = 250, y = -410, w = 300, h = 220, image = 'ui/panels/panel_start',
      PanelText( 'level', 20, GetString( 'panel_level', GetCurrLevelNumStr() ) ),
      PanelText( 'goal', 55, GetString( 'panel_goal', GetLevelGoalStr() ) ),
      PanelText( 'expert', 85, GetString( 'panel_expert', GetLevelExpertStr() ) ),
      Text{ name = 'news', x = 20, y = 118, w = 260, h = 40, font = kPanelSmallFont,
        label = news and GetString( news ) or '' },
      PanelButton{ name = 'start', x = 90, y = 160, w = 120, h = 40, text = GetString( 'panel_start' ),
        command = function() HideStartPanel() end },
    },
  },
}
