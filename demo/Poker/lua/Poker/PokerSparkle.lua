-- PokerSparkle: the card game's sparkle, a skeletal effect from the space's bundle "effects": a
-- glow, four rays that turn and flick into dots, and a pulsing star, drawn on a canvas of its own
-- above everything else. Show() puts it in the middle of the screen, playing in a loop.
PokerSparkle = {}

function PokerSparkle.Show()
  local bundle = LuaHelper.GetResManager():LoadAssetBundle("Poker", "poker_effects")
  if not bundle then
    Util.LogWarning("PokerSparkle: no effects bundle (the sparkle needs the packed space)")
    return nil
  end
  local object = Engine.SceneObject.Instantiate(bundle:LoadAsset("Sparkle", "GameObject"))
  local effect = object.transform:Find("Effect").sceneObject:GetComponent(Engine.SkeletonImage)
  -- Setting the data starts the template's starting animation, "shine", looping.
  effect.skeletonData = bundle:LoadAsset("sparkle", "SkeletonData")
  local loops = 0
  effect:AddCompleteListener(function(track, name)
    loops = loops + 1
    Util.Log("PokerSparkle: " .. name .. " ended loop " .. loops)
  end)
  effect:AddEventListener(function(name, int, float, text)
    Util.Log("PokerSparkle: event " .. name .. " (" .. text .. ")")
  end)
  return object
end
