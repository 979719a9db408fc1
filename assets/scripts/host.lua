-- A page that hosts the game (a portal) hears of it through the game-state store: the game mode
-- when a level or an endless game starts, the score as it changes, a break between levels, the end
-- of a game and the game's own pause. Whenever the script wakes with nothing to do, on each frame
-- of the menus and levels, it asks the store whether the page wants the main menu or the level
-- started again. Without a page the store answers no and nobody listens.

kLastLevel = 50  -- the story's last level: winning it ends the game

-- The level screen and the shop set this to their modal window's depth: the panels, the pause
-- window and the dialogs over them lie deeper.
gScreenDepth = 0
-- The main menu sets this to its modal window's depth.
gMenuDepth = 0
-- The level score the page last heard; nil while no level runs.
gReportedScore = nil

-- A level or an endless game starts: the page hears its game mode by the hiscore service's name.
function ReportGameStart()
  SetState( kGameMode, GetConfig( 'qxgamemodename' .. ( GetCurrGameMode() + 1 ), '' ) )
  gReportedScore = GetLevelScore()
end

-- The game's own pause window opens or closes.
function ReportPause( paused )
  SetState( kPause, paused )
end

-- The level's score, each time it has changed since the page last heard it.
local function ReportScore()
  local score = GetLevelScore()
  if gReportedScore and score ~= gReportedScore then
    gReportedScore = score
    SetState( kScore, score )
  end
end

-- A level ends: its last score, then a break before the next level, or the end of the game.
function ReportLevelEnd( gameOver )
  ReportScore()
  gReportedScore = nil
  if gameOver then
    SetState( kGameOver, true )
  else
    SetState( kBreakNow, true )
  end
end

-- A panel with a try-again button opens: reading the state tells the page that the button
-- shows, so that pressing it may ask the page for its restart (when its advertisement is due).
function OfferRestart()
  GetState( kRestartButton )
end

function ReportRestartPressed()
  SetState( kRestartButton, true )
end

-- Closes the panels and windows that lie over the level or the shop, top first. A pause window
-- among them ends the game's pause, and none may open while the way out runs.
local function CloseModalsAbove( depth )
  while GetWindowDepth() > depth do
    local before = GetWindowDepth()
    PopModal( CreateCloseMessage().name )
    if GetWindowDepth() >= before then
      return
    end
  end
  if GetState( kPause ) == '1' then
    ReportPause( false )
  end
  SetPauseMenuCanShow( false )
end

-- The level is left as its pause window's "menu" leaves it, and the shop as its own button does:
-- both save the player's progress on the way. Any other screen closes down to the main menu.
local function JumpToMenu()
  if ToMainMenu then
    CloseModalsAbove( gScreenDepth )
    SetGamePause( false )
    ToMainMenu()
  elseif ToMenu then
    CloseModalsAbove( gScreenDepth )
    ToMenu()
  elseif GetWindowDepth() > gMenuDepth then
    QuitToMainMenu()
  end
end

-- The level starts again as its panel's try-again starts it; outside a level there is none to
-- start again.
local function RestartLevel()
  if not ResetLevel then
    return
  end
  CloseModalsAbove( gScreenDepth )
  SetGamePause( false )
  gReportedScore = nil
  if GetCurrGameMode() == 0 then
    ResetLevel( true )
  else
    ResetLevel( false )
    ResetEndlessData()
  end
end

local function HearHost()
  if QueryJumpToMenu() then
    JumpToMenu()
  end
  if QueryRestartMode() then
    RestartLevel()
  end
  if ResetLevel then
    ReportScore()
  end
end

-- The script's wait for its next message: a wake without a message or a command is the frame's
-- time-out, when no window's code is running and the host's requests can be carried out.
local GetMessage = HandleGetMessage
function HandleGetMessage( ... )
  local message, command = GetMessage( unpack( arg ) )
  if not message and not command then
    HearHost()
  end
  return message, command
end
