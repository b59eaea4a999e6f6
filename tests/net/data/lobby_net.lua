-- A small lobby connection module, as a hall's scripts write one: it connects to the game
-- server through MultiNetworkManager, logs in with a command built with CCmdData, reads the
-- replies in Receive, and reconnects when the shell asks it to. Every callback is noted in
-- LobbyNet.journal for the test to read.
LobbyNet = { journal = {}, replies = {}, reconnections = {} }

local MAIN_LOGON, SUB_LOGON, SUB_LOGON_OK, SUB_NOTICE = 1, 100, 101, 102

local function note(event)
  LobbyNet.journal[#LobbyNet.journal + 1] = event
end

-- The text of a fixed field without its zero fill.
local function field(text)
  return (text:gsub("%z+$", ""))
end

function LobbyNet.Start(serverType, ip, port)
  LobbyNet.net = LuaHelper.GetMultiNetManager():CreateNetwork(serverType)
  return LobbyNet.net:Connect("LobbyNet", ip, port, 5000, true)
end

function LobbyNet.Login(userId, name)
  local cmd = CCmdData.create(CCmdData.STYLE_DEFAULT_FILL)
  cmd:setCmdInfo(MAIN_LOGON, SUB_LOGON)
  cmd:pushbyte(1)
  cmd:pushint(userId)
  cmd:pushstring(name, 32)
  LobbyNet.net:SendMessage(cmd)
end

-- A command without a body.
function LobbyNet.Ask(main, sub)
  local cmd = CCmdData.New()
  cmd:setCmdInfo(main, sub)
  LobbyNet.net:SendMessageCMD(cmd)
end

function LobbyNet.OnSocketConnectSuccess() note("OnSocketConnectSuccess") end
function LobbyNet.OnSocketDisConnect() note("OnSocketDisConnect") end
function LobbyNet.OnSocketConnectTimout() note("OnSocketConnectTimout") end
function LobbyNet.OnSocketException(text)
  note("OnSocketException")
  LobbyNet.exception = text
end

function LobbyNet.OnSocketReconnection(ip, port)
  note("OnSocketReconnection")
  LobbyNet.reconnections[#LobbyNet.reconnections + 1] = ip .. ":" .. port
  LobbyNet.net:Connect("LobbyNet", ip, port, 5000, true)
end

function LobbyNet.Receive(cmd)
  note("Receive")
  local main, sub = cmd:getMainCmd(), cmd:getSubCmd()
  local reply = { main = main, sub = sub, size = cmd:getDataSize() }
  if main == MAIN_LOGON and sub == SUB_LOGON_OK then
    reply.gold = cmd:readint()
    reply.hall = field(cmd:readstring(32))
    reply.score = cmd:readlong()
    reply.rate = cmd:readdouble()
    reply.vip = cmd:readbool()
    reply.rest = cmd:getDataSize() - cmd:getReadOffset()
  elseif main == MAIN_LOGON and sub == SUB_NOTICE then
    reply.count = cmd:readushort()
  end
  LobbyNet.replies[#LobbyNet.replies + 1] = reply
end

function LobbyNet.OnApplicationPause(paused, ip, port) note("OnApplicationPause " .. tostring(paused)) end
function LobbyNet.OnApplicationFocus(focused, ip, port) note("OnApplicationFocus " .. tostring(focused)) end
function LobbyNet.OnApplicationQuit() note("OnApplicationQuit") end
