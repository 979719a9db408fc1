-- The map. Story mode: the reached restaurants, the chosen one's ten levels and Play. Endless mode:
-- the restaurant under the mouse with its best scores, and a difficulty to start with.
ReadFile( 'scripts/menustyle.lua' )

gEndless = GetCurrGameMode() ~= 0

-- The chosen level's goal and expert target, under its best score.
function ShowLevelGoal()
  if not gEndless then
    SetLabel( 'levelgoal', GetString( 'map_level_goal', GetCurrLevelNumStr(), GetLevelGoalStr(), GetLevelExpertStr() ) )
  end
end

-- The number on an open level's disc. The disc's command, which chooses the level, then also
-- tells the level's goal.
function CreateMapRadioButtonText( level )
  local label = ButtonLabel( 44, 44, kSmallFont, level )
  return function()
    label()
    SetCommand( 'level' .. level, function() SetCurrLevelNum( tonumber( level ) ); ShowLevelGoal() end )
  end
end

-- In endless mode the chosen restaurant is where the game starts.
function ChooseCafe( restaurant )
  ChooseRestaurant( restaurant )
  if gEndless then
    SetCurrLevelNum( restaurant * 10 - 9 )
  end
end

kCafeNames = { 'zib_cafe_name', 'velka_cafe_name', 'italian_cafe_name', 'japan_cafe_name', 'zibtv_cafe_name' }

-- A restaurant's box says the restaurant's name, over two lines where it needs them.
function CafeButton( name, restaurant, x, y )
  return Button{ name = name, x = x, y = y, type = kRadio, graphics = kCafeGraphics,
    command = function() ChooseCafe( restaurant ) end,
    ButtonLabel( 90, 60, kSmallFont, GetString( kCafeNames[ restaurant ] ) ) }
end

-- A story begun at its first level opens with the opening comic, shown over the map.
function PlayStory()
  if GetCurrLevelNum() == 1 then
    StartComicsTimer()
    DoModal( 'scripts/comic_1_1.lua' )
  end
  SetDifficulty( 0 )
end

kShadowText = { 'fonts/default.mvec', 20, { 0, 0, 0, 0.6 } }

-- A line of the plate in the top left corner, with its shadow when it has a name for one.
function MapText( name, y, shadow, font, label )
  local text = Text{ name = name, x = 20, y = y, w = 320, h = 28, font = font or kMenuFont, label = label or '' }
  if not shadow then
    return text
  end
  return Group{ Text{ name = name .. '_shadow', x = 22, y = y + 2, w = 320, h = 28, font = kShadowText, label = '' },
    text }
end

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
    Bitmap{ name = 'plate', x = 10, y = 8, image = 'ui/menu/plate' },
    Bitmap{ name = 'plate_endless', x = 10, y = 8, image = 'ui/menu/plate_tall' },
    MapText( 'cafe_name_st', 16, true ), MapText( 'bestscore', 44, true ), MapText( 'customerslost', 72, true ),
    MapText( 'levelgoal', 100, false, kSmallFont ),
    MapText( 'endless_title', 16, false, kMenuFont, GetString( 'map_endless_title' ) ),
    MapText( 'endless_hint', 44, false, kSmallFont, GetString( 'map_endless_hint' ) ),
    MapText( 'cafe_name', 72, true ), MapText( 'endless_easy_score', 100, true ),
    MapText( 'endless_normal_score', 128, true ), MapText( 'endless_hard_score', 156, true ),
    MenuButton( 'play', 580, 540, 'map_play', PlayStory ),
    SmallButton( 'easy', 540, 440, 'map_easy', function() SetDifficulty( 1 ) end ),
    SmallButton( 'normal', 540, 480, 'map_normal', function() SetDifficulty( 2 ) end ),
    SmallButton( 'hard', 540, 520, 'map_hard', function() SetDifficulty( 3 ) end ),
    BackButton( 'back', 660, 20, 'map_back', function() CloseWindow() end ),
  },
}
for _, name in ipairs( { 'easy', 'normal', 'hard', 'plate_endless', 'endless_title', 'endless_hint' } ) do
  EnableWindow( name, gEndless )
end
for _, name in ipairs( { 'plate', 'levelgoal' } ) do
  EnableWindow( name, not gEndless )
end
ShowLevelGoal()
