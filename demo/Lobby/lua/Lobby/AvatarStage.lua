-- Lobby/AvatarStage: the lobby's avatar stage. A male body ("Nan", Gender 1) and a female one
-- ("Nv", Gender 2) from the lobby's bundle "avatar", under "Role", with their own camera. The
-- stage dresses a body by naming the outfit parts to show and, with Combine on, merges the
-- shown parts into one mesh on one texture atlas: one draw call for the whole body, and the
-- same picture. The camera can blur the picture behind a pop-up and shakes on request.
--
-- AvatarStage.Dress(gender, outfit), AvatarStage.ShowBlur(on) and AvatarStage.Shake() are what
-- buttons call; until the lobby has its buttons, a timer walks through the outfits.
AvatarStage = {}

-- The parts each body can show; everything else starts hidden.
local PARTS = {
  [1] = {"Body", "Hair", "Shirt", "Jacket", "Pants", "Hat"},
  [2] = {"Body", "Hair", "Dress", "Coat", "Ribbon"},
}
-- The outfits the timer shows in turn: a gender and the parts to wear.
local OUTFITS = {
  {1, {"Body", "Hair", "Shirt", "Pants"}},
  {1, {"Body", "Hair", "Jacket", "Pants", "Hat"}},
  {2, {"Body", "Hair", "Dress"}},
  {2, {"Body", "Hair", "Coat", "Dress", "Ribbon"}},
}
local AVATAR_LAYER = 0

-- A body comes from its model again for every outfit: a merge replaces the parts it took.
local function NewBody(gender)
  local name = gender == 2 and "Nv" or "Nan"
  local body = AvatarStage.models[gender]:Instantiate(AvatarStage.role.transform)
  body.name = name
  for _, part in ipairs(PARTS[gender]) do
    local child = body.transform:Find(part)
    if child ~= nil then child.sceneObject:SetActive(false) end
  end
  body:AddComponent(Character)
  local clips = body:GetComponent(Engine.ClipAnimation)
  if clips ~= nil and clips:Play("Idle") then clips:GetState("Idle").wrapMode = "loop" end
  return body
end

function AvatarStage.Start()
  local bundle = LuaHelper.GetResManager():LoadAssetBundle("Lobby", "lobby_avatar")
  if bundle == nil then
    Util.LogError("the lobby's avatar bundle does not open")
    return
  end
  -- The blur finds its shader by name while the shader is held here.
  AvatarStage.shader = bundle:LoadAsset("GaussianBlur", "Shader")
  AvatarStage.models = {[1] = bundle:LoadAsset("Nan", "Model"), [2] = bundle:LoadAsset("Nv", "Model")}

  local stage = Engine.SceneObject.New("AvatarStage")
  stage:SetActive(false)
  AvatarStage.role = Engine.SceneObject.New("Role")
  AvatarStage.role.transform:SetParent(stage.transform)
  local cameraObject = Engine.SceneObject.New("Camera")
  cameraObject.transform:SetParent(stage.transform)
  cameraObject.transform.localPosition = Engine.Vector3.New(0, 0.6, -10)
  local camera = cameraObject:AddComponent(Engine.Camera)
  camera.orthographic = true
  camera.orthographicSize = 2.2
  camera.depth = 1  -- in front of the lobby's stage camera
  camera.backgroundColor = Engine.Color.New(0.93, 0.86, 0.72, 1)
  cameraObject:AddComponent(ShakeCamera)
  AvatarStage.blur = cameraObject:AddComponent(GaussianBlur)
  AvatarStage.blur.enabled = false

  AvatarStage.ctrl = stage:AddComponent(CharacterCtrl)
  AvatarStage.ctrl.luafile = "none"
  stage:SetActive(true)
  AvatarStage.ctrl:Initialize(StageEvents)
  AvatarStage.ctrl.Combine = true
  AvatarStage.role:SetActive(true)
  AvatarStage.ctrl:SetCamera(true)
  AvatarStage.outfit = 0
  AvatarStage.Next()

  local timer = TimerInfo.New("AvatarStage", function(tick)
    -- Every three seconds the next outfit; the blur shows for a second and a half in between.
    if tick > 0 and tick % 30 == 0 then AvatarStage.Next() end
    if tick % 30 == 10 then AvatarStage.ShowBlur(true) end
    if tick % 30 == 25 then AvatarStage.ShowBlur(false) end
  end)
  LuaHelper.GetTimerManager():AddTimerEvent(timer)
end

-- The stage's own Lua table, which its events reach by name: "Awake" once it is bound,
-- "CallBack" from the bodies' animation events. (Not AvatarStage itself: its Start would be
-- taken for the behaviour's.)
StageEvents = {}
function StageEvents.Awake(go)
  Util.Log("avatar stage ready: " .. go.name)
end
function StageEvents.CallBack(go, value)
  Util.Log("avatar " .. go.name .. " animation event " .. tostring(value))
end

function AvatarStage.Dress(gender, outfit)
  local ctrl = AvatarStage.ctrl
  local previous = gender == 2 and ctrl.NvSharp or ctrl.NanSharp
  if previous ~= nil then previous.sceneObject:SetActive(false) end
  ctrl:SetCharacter(gender, NewBody(gender))
  ctrl:SetCloths(outfit, function(body)
    local merged = body.transform:Find("combineMesh")
    Util.Log("avatar " .. body.name .. " dressed in " .. table.concat(outfit, ", ") ..
             (merged and ", merged into one mesh" or ""))
  end, AVATAR_LAYER)
end

function AvatarStage.Next()
  AvatarStage.outfit = AvatarStage.outfit % #OUTFITS + 1
  local gender, outfit = OUTFITS[AvatarStage.outfit][1], OUTFITS[AvatarStage.outfit][2]
  -- Only the body being dressed is shown.
  for g = 1, 2 do
    local body = g == 2 and AvatarStage.ctrl.NvSharp or AvatarStage.ctrl.NanSharp
    if body ~= nil then body.sceneObject:SetActive(false) end
  end
  AvatarStage.Dress(gender, outfit)
  AvatarStage.Shake()
end

function AvatarStage.ShowBlur(on)
  AvatarStage.blur.enabled = on
end

function AvatarStage.Shake()
  ShakeCamera.Shake()
end
