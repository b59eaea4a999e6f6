-- PokerSparkle: the card game's sparkle, a skeletal effect from the space's bundle "effects": a
-- glow, four rays that turn and flick into dots, and a pulsing star, drawn on a canvas of its own
-- above everything else. Show() puts it in the middle of the screen and plays it twice through
-- the template's effect controller (AnimController), which then hides it and calls back with the
-- effect's name.
PokerSparkle = {}

function PokerSparkle.Show()
  local bundle = LuaHelper.GetResManager():LoadAssetBundle("Poker", "poker_effects")
  if not bundle then
    Util.LogWarning("PokerSparkle: no effects bundle (the sparkle needs the packed space)")
    return nil
  end
  local object = Engine.SceneObject.Instantiate(bundle:LoadAsset("Sparkle", "GameObject"))
  local controller = object:GetComponent(AnimController)
  local effect = controller.skeleton
  -- Setting the data starts the template's starting animation, "shine".
  effect.skeletonData = bundle:LoadAsset("sparkle", "SkeletonData")
  local plays = 0
  effect:AddCompleteListener(function(track, name)
    plays = plays + 1
    Util.Log("PokerSparkle: " .. name .. " ended play " .. plays)
  end)
  effect:AddEventListener(function(name, int, float, text)
    Util.Log("PokerSparkle: event " .. name .. " (" .. text .. ")")
  end)
  controller:setAnimCallback(function(name)
    Util.Log("PokerSparkle: " .. name .. " has played twice and is hidden")
  end)
  controller:play(2)
  return object
end
