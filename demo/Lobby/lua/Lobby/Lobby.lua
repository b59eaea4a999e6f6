-- Lobby/Lobby: the lobby's own script. The shell runs it once the lobby's scripts are
-- reachable and then calls GameInstance.Initialize().
require "Lobby/LoginNet"
require "Lobby/SpaceInstaller"

GameInstance = {}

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

function GameInstance.Initialize()
  Util.Log("GameInstance.Initialize: the lobby is up")
  StartClock()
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
