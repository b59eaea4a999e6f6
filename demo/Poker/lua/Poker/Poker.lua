-- Poker/Poker: the card game's entry script, run by the lobby once the space is ready.
Poker = {}
Util.Log("Poker: the card game's scripts are running")
require "Poker/PokerTable"
require "Poker/PokerSparkle"

-- PokerNet: the card game's connection module. The game server's commands arrive in Receive;
-- without a server, the network simulator delivers recorded ones (NetSimulator.lua).
PokerNet = {}

local MDM_TABLE, SUB_SEATED = 100, 1
local MDM_GAME, SUB_DEAL = 200, 1

function PokerNet.Receive(cmd)
  local main, sub = cmd:getMainCmd(), cmd:getSubCmd()
  if main == MDM_TABLE and sub == SUB_SEATED then
    local tableId = cmd:readint()
    local name = cmd:readstring(32):gsub("%z.*$", "")
    Util.Log("Poker: seated at table " .. tableId .. " as " .. name)
  elseif main == MDM_GAME and sub == SUB_DEAL then
    local cards = {}
    for i = 1, cmd:getDataSize() do cards[i] = string.format("0x%02X", cmd:readbyte(true)) end
    Util.Log("Poker: dealt " .. table.concat(cards, " "))
  else
    Util.Log("Poker: command " .. main .. "," .. sub)
  end
end

PokerTable.onLastPlayShown = PokerSparkle.Show
PokerTable.Open()
