-- NetSimulator: runs the card game's scripts without a game server. The shell's developer test
-- scene (hallshell --data demo --test-scene Poker) requires this module, hands it the recorded
-- commands of Art/Poker/Config/PokerSimulatorData.lua and forwards the simulator panel's
-- buttons: updateUser(operation), dispatch(name, index), autoDispatch(), appendPackage(text),
-- doLuaString(text).
NetSimulator = {}

local recorded = {}  -- name -> list of commands {main, sub, values = {{kind, value[, size]}...}}

-- A command as the connection would deliver it: the recorded values laid out by CCmdData.
local function Received(command)
  local out = CCmdData.New()
  for _, value in ipairs(command.values or {}) do
    local kind, v, size = value[1], value[2], value[3]
    if kind == "string" then out["pushstring"](out, v, size) else out["push" .. kind](out, v) end
  end
  local cmd = CCmdData.New()
  cmd:setCmdInfo(command.main, command.sub)
  cmd:recvPacket(out:getDataBuffer(), out:getDataSize())
  return cmd
end

local function Deliver(command)
  Util.Log("NetSimulator: delivering " .. command.main .. "," .. command.sub)
  PokerNet.Receive(Received(command))
end

function NetSimulator.init(text)
  recorded = assert(loadstring(text, "PokerSimulatorData"))()
  local count = 0
  for _, list in pairs(recorded) do count = count + #list end
  Util.Log("NetSimulator: " .. count .. " recorded commands")
  NetSimulator.updateUser("enter")
end

function NetSimulator.updateUser(operation)
  NetSimulator.dispatch(operation, 0)
end

function NetSimulator.dispatch(name, index)
  local command = (recorded[name] or {})[index + 1]
  if command then Deliver(command) else Util.LogWarning("NetSimulator: no command " .. tostring(name) .. "[" .. index .. "]") end
end

function NetSimulator.autoDispatch()
  for _, command in ipairs(recorded.auto or {}) do Deliver(command) end
end

-- A typed command: a Lua table such as {main = 200, sub = 1, values = {{"byte", 17}}}.
function NetSimulator.appendPackage(text)
  local command = assert(loadstring("return " .. text, "typed command"))()
  recorded.typed = recorded.typed or {}
  table.insert(recorded.typed, command)
  Deliver(command)
end

function NetSimulator.doLuaString(text)
  assert(loadstring(text, "typed Lua"))()
end

return NetSimulator
