-- Lobby/Panels/AvatarPanel: the hall once the player is signed in, a panel of the bundle "ui".
-- It shows the avatar stage's picture (Lobby/AvatarStage) and the buttons that dress the bodies,
-- switch the merging of their meshes and shake the stage's camera, and the one that brings the
-- card game up to date and opens its table. A pop-up over it (the settings) blurs the stage
-- behind the pop-up until it closes.
local AvatarPanel = {}

local OUTFIT_BUTTONS = {"Outfit1", "Outfit2", "Outfit3", "Outfit4"}
local WORN = Engine.Color.New(0.18, 0.58, 0.5, 1)
local NOT_WORN = Engine.Color.New(0.2, 0.26, 0.42, 1)

-- Opens the hall in the login screen's place.
function AvatarPanel.Open()
  local panels = LuaHelper.GetPanelManager()
  panels:ShowPanel("Lobby", "ui", "AvatarPanel", function(panel)
    if panel == nil then
      Util.LogError("the avatar panel did not load")
      return
    end
    AvatarPanel.Bind(panel)
    panels:HidePanel("LoginPanel")
  end)
end

function AvatarPanel.Awake(go)
  AvatarPanel.root = go
end

local function Control(path)
  return AvatarPanel.root.transform:Find(path).sceneObject
end

-- The worn outfit's button in its own colour.
local function MarkWorn(index)
  for i, name in ipairs(OUTFIT_BUTTONS) do
    Control(name):GetComponent(Engine.Image).color = i == index and WORN or NOT_WORN
  end
end

function AvatarPanel.Bind(panel)
  panel:AddClick(Control("Settings"), function()
    require("Lobby/Panels/SettingsPopUp").Open()
  end)
  panel:AddClick(Control("Play"), function()
    if AvatarPanel.playing then return end  -- one install, however often it is pressed
    AvatarPanel.playing = true
    SpaceInstaller.Install("Poker")
  end)
  local picture = Control("Stage/Picture"):GetComponent(Engine.RawImage)
  picture.texture = AvatarStage.Start()
  if picture.texture == nil then return end
  MarkWorn(AvatarStage.outfit)
  for index, name in ipairs(OUTFIT_BUTTONS) do
    panel:AddClick(Control(name), function()
      AvatarStage.Wear(index)
      MarkWorn(index)
    end)
  end
  panel:AddToggle(Control("Merge"), function(go, on)
    AvatarStage.SetCombine(on)
  end)
  panel:AddClick(Control("Shake"), function()
    AvatarStage.Shake()
  end)
end

function AvatarPanel.Display()
  AvatarStage.SetVisible(true)
end

function AvatarPanel.Hiding()
  AvatarStage.SetVisible(false)
end

-- A pop-up covers the hall: the stage behind it is blurred, and sharp again once it is gone.
function AvatarPanel.TopPush()
  AvatarStage.ShowBlur(true)
end
function AvatarPanel.TopPop()
  AvatarStage.ShowBlur(false)
end

return AvatarPanel
