-- The map. Story mode: the reached restaurants, the chosen one's ten levels and Play. Endless mode:
-- the restaurant under the mouse with its best scores, and a difficulty to start with.
ReadFile( 'scripts/menustyle.lua' )

gEndless = GetCurrGameMode() ~= 0

function CreateMapRadioButtonText( level )
  return Text{ name = 'label', x = 12, y = 12, w = 30, h = 20, font = kSmallFont, label = '#' .. level }
end

-- In endless mode the chosen restaurant is where the game starts.
function ChooseCafe( restaurant )
  ChooseRestaurant( restaurant )
  if gEndless then
    SetCurrLevelNum( restaurant * 10 - 9 )
  end
end

function CafeButton( name, restaurant, x, y )
  return Button{ name = name, x = x, y = y, type = kRadio, graphics = kCafeGraphics,
    command = function() ChooseCafe( restaurant ) end,
    Text{ name = 'label', x = 8, y = 20, w = 74, h = 20, font = kSmallFont, label = '#' .. restaurant } }
end

-- A story begun at its first level opens with the opening comic, shown over the map.
function PlayStory()
  if GetCurrLevelNum() == 1 then
    StartComicsTimer()
    DoModal( 'scripts/comic_1_1.lua' )
  end
  SetDifficulty( 0 )
end

function MapText( name, x, y, font )
  return Text{ name = name, x = x, y = y, w = 300, h = 28, font = font or kMenuFont, label = '' }
end

kShadowText = { 'fonts/default.mvec', 20, { 0, 0, 0, 0.6 } }

MakeDialog{
  Map{ name = 'map', x = 0, y = 0, w = 800, h = 600,
    bx1 = 40, by1 = 222, bx2 = 116, by2 = 173, bx3 = 192, by3 = 158, bx4 = 268, by4 = 183, bx5 = 344, by5 = 239,
    bx6 = 420, by6 = 308, bx7 = 496, by7 = 367, bx8 = 572, by8 = 396, bx9 = 648, by9 = 386, bx10 = 724, by10 = 340,
    fire_off_x = 22, fire_off_y = 4,
    BeginGroup(),
    CafeButton( 'cafe_zib_button', 1, 20, 470 ),
    CafeButton( 'cafe_velka_button', 2, 120, 470 ),
    CafeButton( 'cafe_italian_button', 3, 220, 470 ),
    CafeButton( 'cafe_japan_button', 4, 320, 470 ),
    CafeButton( 'cafe_zib_tv_button', 5, 420, 470 ),
    Window{ name = 'cloud', x = 420, y = 470, w = 90, h = 60 },
    MapText( 'cafe_name_st_shadow', 22, 22, kShadowText ), MapText( 'cafe_name_st', 20, 20 ),
    MapText( 'bestscore_shadow', 22, 52, kShadowText ), MapText( 'bestscore', 20, 50 ),
    MapText( 'customerslost_shadow', 22, 82, kShadowText ), MapText( 'customerslost', 20, 80 ),
    MapText( 'cafe_name_shadow', 22, 22, kShadowText ), MapText( 'cafe_name', 20, 20 ),
    MapText( 'endless_easy_score_shadow', 22, 52, kShadowText ), MapText( 'endless_easy_score', 20, 50 ),
    MapText( 'endless_normal_score_shadow', 22, 82, kShadowText ), MapText( 'endless_normal_score', 20, 80 ),
    MapText( 'endless_hard_score_shadow', 22, 112, kShadowText ), MapText( 'endless_hard_score', 20, 110 ),
    MenuButton( 'play', 580, 540, 'map_play', PlayStory ),
    SmallButton( 'easy', 540, 480, 'map_easy', function() SetDifficulty( 1 ) end ),
    SmallButton( 'normal', 540, 520, 'map_normal', function() SetDifficulty( 2 ) end ),
    SmallButton( 'hard', 540, 560, 'map_hard', function() SetDifficulty( 3 ) end ),
    SmallButton( 'back', 660, 20, 'map_back', function() CloseWindow() end ),
  },
}
EnableWindow( 'easy', gEndless )
EnableWindow( 'normal', gEndless )
EnableWindow( 'hard', gEndless )
