-- LoginNet: the connection module of the login server. The shell calls these functions by
-- name ("LoginNet.Receive" and so on) on the main thread, one frame after each event.
LoginNet = {}

-- Command codes of the login exchange (main, sub), as the game server defines them.
local MDM_LOGON = 1
local SUB_LOGON_ACCOUNT = 1
local SUB_LOGON_SUCCESS = 2
local SUB_LOGON_FAILURE = 3

-- The login command: kind numbers, the account name in a 32-byte field, the device fingerprint.
local function LoginCommand()
  local cmd = CCmdData.New()
  cmd:setCmdInfo(MDM_LOGON, SUB_LOGON_ACCOUNT)
  cmd:pushint(AppConst.KINDID)
  cmd:pushint(AppConst.ChannelId)
  cmd:pushstring("demo-player", 32)
  cmd:pushstring(AppConst.MobileMachine, 33)
  return cmd
end

function LoginNet.OnSocketConnectSuccess()
  Util.Log("LoginNet: connected, sending the login")
  LoginNet.network:SendMessage(LoginCommand())
end

function LoginNet.Receive(cmd)
  local main, sub = cmd:getMainCmd(), cmd:getSubCmd()
  if main == MDM_LOGON and sub == SUB_LOGON_SUCCESS then
    local userId = cmd:readint()
    -- A text field keeps its zero fill; cut it at the first zero byte.
    local welcome = cmd:readstring(32):gsub("%z.*$", "")
    Util.Log("LoginNet: login reply " .. main .. "," .. sub .. " user " .. userId .. ": " .. welcome)
    -- Logged in: the hall takes the login screen's place.
    require("Lobby/Panels/AvatarPanel").Open()
  elseif main == MDM_LOGON and sub == SUB_LOGON_FAILURE then
    Util.LogError("LoginNet: login refused: " .. cmd:readstring(64))
  else
    Util.Log("LoginNet: command " .. main .. "," .. sub .. " (" .. cmd:getDataSize() .. " bytes)")
  end
end

function LoginNet.OnSocketConnectTimout()
  Util.LogWarning("LoginNet: the game server did not answer in time")
end

function LoginNet.OnSocketException(text)
  Util.LogWarning("LoginNet: could not connect: " .. tostring(text))
end

function LoginNet.OnSocketReconnection(ip, port)
  Util.LogWarning("LoginNet: the connection to " .. ip .. ":" .. port .. " broke; a real lobby would reconnect here")
end

function LoginNet.OnSocketDisConnect()
  Util.Log("LoginNet: disconnected")
end

function LoginNet.OnApplicationPause(paused, ip, port)
  Util.Log("LoginNet: application " .. (paused and "paused" or "resumed"))
end

function LoginNet.OnApplicationFocus(focused, ip, port) end

function LoginNet.OnApplicationQuit()
  Util.Log("LoginNet: the application is quitting")
end
