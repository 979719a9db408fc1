-- A comic page: the picture fills the screen at twice its drawn size and is itself a button that
-- goes on, as "Continue" is; the texts of its balloons and captions lie over it. A new page fades
-- in from black under a veil that lightens a step at a time, and takes no click until it is
-- clear, so that a quick double click cannot skip a page unseen.
ReadFile( 'scripts/menustyle.lua' )

kComicFont = { 'fonts/default.mvec', 16, { 0.16, 0.1, 0.06, 1 } }
kComicVeils = { 'comics/veil_1', 'comics/veil_2', 'comics/veil_3', 'comics/veil_4' }
kComicVeilTime = 80  -- milliseconds each veil shows

-- Counts the pages opened, so that the fade of a page already gone stops.
gComicPage = 0

-- The veil due at this time of the page's fade; nil once the page is clear.
local function ComicVeil( start )
  local elapsed = GetTimer() - start
  local step = 1
  while kComicVeils[step] and elapsed >= step * kComicVeilTime do
    step = step + 1
  end
  return kComicVeils[step]
end

-- One step of the fade, queued for the script's message loop, which runs it when it next wakes.
local function FadeStep( page, start )
  if page ~= gComicPage then
    return
  end
  local veil = ComicVeil( start )
  if not veil then
    EnableWindow( 'veil', false )
    return
  end
  SetBitmap( 'veil', veil, 2 )
  table.insert( gCommandQueue, function() FadeStep( page, start ) end )
end

-- Shows the picture with its texts, each { x, y, w, h, label } in screen pixels; goOn runs on a
-- click once the page is clear.
function ComicPage( image, texts, goOn )
  gComicPage = gComicPage + 1
  local page, start = gComicPage, GetTimer()
  local function Next()
    if not ComicVeil( start ) then
      goOn()
    end
  end
  local dialog = {
    Button{ name = 'page', x = 0, y = 0, scale = 2, graphics = { image, image, image }, command = Next },
  }
  for i = 1, table.getn( texts ) do
    local t = texts[i]
    table.insert( dialog, Text{ name = 'text' .. i, x = t[1], y = t[2], w = t[3], h = t[4], font = kComicFont,
      flags = kHAlignCenter + kVAlignCenter, label = GetString( t[5] ) } )
  end
  table.insert( dialog, MenuButton( 'next', 590, 552, 'comic_next', Next ) )
  table.insert( dialog, Bitmap{ name = 'veil', x = 0, y = 0, scale = 2, alpha = true, image = kComicVeils[1] } )
  MakeDialog( dialog )
  table.insert( gCommandQueue, function() FadeStep( page, start ) end )
end

-- The first level of the next restaurant, whose pictures the loader brings first.
function ComicToNextRestaurant()
  SetLoadPart( 2 )
  SwapToModal( 'scripts/loader.lua' )
end

-- After the story's end: the main menu, through the loader.
function ComicToMainMenu()
  SetLoadPart( 1 )
  SwapToModal( 'scripts/loader.lua' )
end
