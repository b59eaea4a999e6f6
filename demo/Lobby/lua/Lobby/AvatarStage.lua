-- Lobby/AvatarStage: the lobby's avatar stage. A male body ("Nan", Gender 1) and a female one
-- ("Nv", Gender 2) from the lobby's bundle "avatar", under "Role", with their own camera. The
-- stage dresses a body by naming the outfit parts to show and, with Combine on, merges the
-- shown parts into one mesh on one texture atlas: one draw call for the whole body, and the
-- same picture. The camera can blur the picture behind a pop-up and shakes on request.
--
-- The camera draws into a texture (AvatarStage.picture) that the lobby's AvatarPanel shows, so
-- the stage takes its place among the panels: above the shell's loading screen, below the
-- pop-ups. Its objects stand apart from the scene's other objects, on a layer of their own,
-- where no other camera looks and this camera sees nothing else.
AvatarStage = {}

-- The parts each body can show; everything else starts hidden.
local PARTS = {
  [1] = {"Body", "Hair", "Shirt", "Jacket", "Pants", "Hat"},
  [2] = {"Body", "Hair", "Dress", "Coat", "Ribbon"},
}
-- The outfits the lobby's buttons put on: a gender and the parts to wear.
AvatarStage.OUTFITS = {
  {1, {"Body", "Hair", "Shirt", "Pants"}},
  {1, {"Body", "Hair", "Jacket", "Pants", "Hat"}},
  {2, {"Body", "Hair", "Dress"}},
  {2, {"Body", "Hair", "Coat", "Dress", "Ribbon"}},
}
local AVATAR_LAYER = 8
local PICTURE_SIZE = 512
local STAGE_PLACE = Engine.Vector3.New(0, -100, 0)

local function SetLayer(transform, layer)
  transform.sceneObject.layer = layer
  for i = 0, transform.childCount - 1 do SetLayer(transform:GetChild(i), layer) end
end

-- A body comes from its model again for every outfit: a merge replaces the parts it took.
local function NewBody(gender)
  local name = gender == 2 and "Nv" or "Nan"
  local body = AvatarStage.models[gender]:Instantiate(AvatarStage.role.transform)
  body.name = name
  SetLayer(body.transform, AVATAR_LAYER)
  for _, part in ipairs(PARTS[gender]) do
    local child = body.transform:Find(part)
    if child ~= nil then child.sceneObject:SetActive(false) end
  end
  body:AddComponent(Character)
  local clips = body:GetComponent(Engine.ClipAnimation)
  if clips ~= nil and clips:Play("Idle") then clips:GetState("Idle").wrapMode = "loop" end
  return body
end

local function Build()
  local stage = Engine.SceneObject.New("AvatarStage")
  stage:SetActive(false)
  stage.transform.position = STAGE_PLACE
  AvatarStage.role = Engine.SceneObject.New("Role")
  AvatarStage.role.transform:SetParent(stage.transform)
  AvatarStage.role.transform.localPosition = Engine.Vector3.New(0, 0, 0)
  local cameraObject = Engine.SceneObject.New("Camera")
  cameraObject.transform:SetParent(stage.transform)
  cameraObject.transform.localPosition = Engine.Vector3.New(0, 0.45, -10)
  local camera = cameraObject:AddComponent(Engine.Camera)
  camera.orthographic = true
  camera.orthographicSize = 1.75
  camera.cullingMask = 2 ^ AVATAR_LAYER
  camera.backgroundColor = Engine.Color.New(0.93, 0.86, 0.72, 1)
  AvatarStage.picture = Engine.RenderTexture.New(PICTURE_SIZE, PICTURE_SIZE)
  camera.targetTexture = AvatarStage.picture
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
end

-- Opens the bundle "avatar", builds the stage with its bodies and puts on the first outfit (once);
-- returns the texture the camera draws into, or nil when the bundle does not open.
function AvatarStage.Start()
  if AvatarStage.ctrl ~= nil then return AvatarStage.picture end
  local bundle = LuaHelper.GetResManager():LoadAssetBundle("Lobby", "lobby_avatar")
  if bundle == nil then
    Util.LogError("the lobby's avatar bundle does not open")
    return nil
  end
  -- The blur finds its shader by name while the shader is held here.
  AvatarStage.shader = bundle:LoadAsset("GaussianBlur", "Shader")
  AvatarStage.models = {[1] = bundle:LoadAsset("Nan", "Model"), [2] = bundle:LoadAsset("Nv", "Model")}
  Build()
  AvatarStage.Wear(1)
  return AvatarStage.picture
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

-- Dresses the body of `gender` in `outfit` (part names) and shows only that body.
function AvatarStage.Dress(gender, outfit)
  local ctrl = AvatarStage.ctrl
  for g = 1, 2 do
    local body = g == 2 and ctrl.NvSharp or ctrl.NanSharp
    if body ~= nil then body.sceneObject:SetActive(false) end
  end
  ctrl:SetCharacter(gender, NewBody(gender))
  ctrl:SetCloths(outfit, function(body)
    local merged = body.transform:Find("combineMesh")
    Util.Log("avatar " .. body.name .. " dressed in " .. table.concat(outfit, ", ") ..
             (merged and ", merged into one mesh" or ""))
  end, AVATAR_LAYER)
end

-- Puts on outfit `index` of AvatarStage.OUTFITS.
function AvatarStage.Wear(index)
  AvatarStage.outfit = index
  local outfit = AvatarStage.OUTFITS[index]
  AvatarStage.Dress(outfit[1], outfit[2])
end

-- Merging on or off; the body wearing the current outfit is dressed again the new way.
function AvatarStage.SetCombine(on)
  AvatarStage.ctrl.Combine = on
  AvatarStage.Wear(AvatarStage.outfit)
end

-- The camera draws only while the stage is on screen.
function AvatarStage.SetVisible(visible)
  if AvatarStage.ctrl ~= nil then AvatarStage.ctrl:SetCamera(visible) end
end

function AvatarStage.ShowBlur(on)
  if AvatarStage.blur ~= nil then AvatarStage.blur.enabled = on end
end

-- One shake request jitters the camera for a tenth of a second; the stage keeps asking for half a
-- second, long enough to be seen.
local SHAKE_SECONDS = 0.5
function AvatarStage.Shake()
  AvatarStage.shaking = SHAKE_SECONDS
  ShakeCamera.Shake()
end
function StageEvents.Update()
  if (AvatarStage.shaking or 0) <= 0 then return end
  AvatarStage.shaking = AvatarStage.shaking - Engine.Time.deltaTime
  ShakeCamera.Shake()
end
