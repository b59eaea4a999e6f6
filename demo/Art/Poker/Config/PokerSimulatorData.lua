-- Recorded commands of the card game for the network simulator (demo/Poker/lua/NetSimulator.lua).
return {
  enter = {
    {main = 100, sub = 1, values = {{"int", 7}, {"string", "banker", 32}}},
  },
  auto = {
    {main = 200, sub = 1, values = {{"byte", 0x11}, {"byte", 0x2D}, {"byte", 0x3A}}},
  },
}
