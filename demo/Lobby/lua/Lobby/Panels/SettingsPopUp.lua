-- Lobby/Panels/SettingsPopUp: the settings dialog over the login screen or the hall. Its name
-- puts it on the pop-up layer and on the panel manager's stack; its button goes back to what was
-- below.
local SettingsPopUp = {}

function SettingsPopUp.Open()
  LuaHelper.GetPanelManager():ShowPanel("Lobby", "ui", "SettingsPopUp", function(popup)
    if popup then SettingsPopUp.Bind(popup) end
  end)
end

function SettingsPopUp.Awake(go)
  SettingsPopUp.root = go
end

function SettingsPopUp.Hiding()
  Util.Log("SettingsPopUp: closed")
end

function SettingsPopUp.Bind(panel)
  local back = SettingsPopUp.root.transform:Find("Window/Back").sceneObject
  panel:AddClick(back, function()
    LuaHelper.GetPanelManager():GoBack()
  end)
end

return SettingsPopUp
