-- The options: full screen, sound off and the two volumes. The volumes are heard at once; OK keeps
-- them in the player's profile, Cancel puts the sliders back to the stored volumes, and the sound
-- with them.
ReadFile( 'scripts/menustyle.lua' )

local stored = {}

local function Cancel()
  for slider, value in pairs( stored ) do
    SetSliderValue( slider, value )
  end
  CloseWindow( 'cancel' )
end

function SliderLabel( name, y, label )
  return Text{ name = name .. '_label', x = 30, y = y, w = 120, h = 24, font = kMenuFont, label = GetString( label ) }
end

function VolumeSlider( name, y )
  return Slider{ name = name, x = 160, y = y + 2, w = 200, h = 20, railtop = 'ui/menu/rail_top',
      railmid = 'ui/menu/rail_mid', railbot = 'ui/menu/rail_bot', sliderimage = 'ui/menu/knob',
      sliderrollimage = 'ui/menu/knob_over' }
end

MakeDialog{
  OptionsWindow{ name = 'options', x = 200, y = 150, w = 400, h = 300,
    Bitmap{ name = 'panel', x = 0, y = 0, image = 'ui/menu/panel' },
    Title( 'title', 30, 15, 340, 'options_title' ),
    SmallButton( 'fullscreen', 30, 70, 'options_fullscreen', function() ToggleFullScreen() end, kToggle ),
    SmallButton( 'mutebox', 210, 70, 'options_sound', function() ToggleSoundMute() end, kToggle ),
    SliderLabel( 'sfxlevelslider', 130, 'options_effects' ),
    VolumeSlider( 'sfxlevelslider', 130 ),
    SliderLabel( 'musiclevelslider', 180, 'options_music' ),
    VolumeSlider( 'musiclevelslider', 180 ),
    SmallButton( 'ok', 60, 240, 'ok', function() SaveVolumes(); CloseWindow( 'ok' ) end, kPush, { default = true } ),
    BackButton( 'cancel', 220, 240, 'cancel', Cancel ),
  },
}
-- The window has set the sliders to the stored volumes: kept for Cancel.
for _, slider in ipairs( { 'sfxlevelslider', 'musiclevelslider' } ) do
  stored[ slider ] = GetSliderValue( slider )
end
