-- Lobby/Lobby: the lobby's own script. The shell runs it once the lobby's scripts are
-- reachable and then calls GameInstance.Initialize().
require "Lobby/LoginNet"
require "Lobby/SpaceInstaller"
require "Lobby/LobbySound"
require "Lobby/AvatarStage"

GameInstance = {}

-- The native side's later answers arrive as calls of these tables. On the desktop,
-- `hallshell --messages FIFO` delivers a line "SuccessToWx {...}" written to FIFO here.
WeChat = {}
function WeChat.SuccessToWx(json)
  Util.Log("WeChat.SuccessToWx: signed in, " .. json)
end
function WeChat.DefeatedToWx(json)
  Util.LogWarning("WeChat.DefeatedToWx: sign-in refused, " .. json)
end
function WeChat.CaneclToWx(json)
  Util.Log("WeChat.CaneclToWx: sign-in cancelled, " .. json)
end

-- The back and home keys, and the application's pause, focus and quit.
Platform = {}
function Platform.AndroidEscapeOrHome()
  Util.Log("Platform.AndroidEscapeOrHome: the back key")
end
function Platform.OnApplicationPause(pause)
  Util.Log("Platform.OnApplicationPause: " .. tostring(pause))
end
function Platform.OnApplicationFocus(focus) end
function Platform.OnApplicationQuit()
  Util.Log("Platform.OnApplicationQuit")
end

-- Server types are our own numbers: one connection per kind of server.
local LOGIN_SERVER = 1

-- "host:port" of the game server, from the remote configuration's free-form "loader" value.
local function GameServerAddress()
  local host, port = string.match(AppConst.Loader or "", "^(.+):(%d+)$")
  return host, tonumber(port)
end

-- A timer entry: the timer manager calls it with its own tick count.
local function StartClock()
  local timers = LuaHelper.GetTimerManager()
  local clock = TimerInfo.New("LobbyClock", function(tick)
    if tick > 0 and tick % 10 == 0 then
      Util.Log("lobby clock: " .. tick .. " ticks")
    end
  end)
  timers:AddTimerEvent(clock)
  timers:StartTimer(0.1)
end

-- The hall's own back-end, over HTTPS where the update server speaks it: halldev answers
-- POST /echo with what it was sent. The answer arrives in a later frame.
local function GreetTheHallService()
  local url = (AppConst.WebUrl or "") .. "/echo"
  LuaHelper.GetHTTPSManager():HttpsPostAsyn(url, "player=demo&space=Lobby", function(text)
    Util.Log("hall service answered: " .. text)
  end)
end

-- The login screen, from the lobby's bundle "ui"; its controls are bound once it is shown.
local function ShowLogin()
  LuaHelper.GetPanelManager():ShowPanel("Lobby", "ui", "LoginPanel", function(panel)
    if panel == nil then
      Util.LogError("the login panel did not load")
      return
    end
    require("Lobby/Panels/LoginPanel").Bind(panel)
  end)
end

function GameInstance.Initialize()
  Util.Log("GameInstance.Initialize: the lobby is up")
  ShowLogin()
  LobbySound.Start()
  StartClock()
  -- The WeChat sign-in: on a phone the host answers with WeChat.SuccessToWx later.
  local native = CrossPlatform.Inst.PlatFormInstance
  if native:RegisterToWx() then native:LoginToWx() end
  GreetTheHallService()
  local host, port = GameServerAddress()
  if host == nil then
    Util.LogError("the remote configuration names no game server (loader = host:port)")
    return
  end
  local network = LuaHelper.GetMultiNetManager():CreateNetwork(LOGIN_SERVER)
  -- Callbacks arrive in the module LoginNet: LoginNet.OnSocketConnectSuccess and so on.
  network:Connect("LoginNet", host, port, 5000, true)
  LoginNet.network = network
end
