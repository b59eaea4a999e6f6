-- Lobby/Panels/LoginPanel: the login screen, a panel of the bundle "ui". The panel manager
-- creates it from its template and binds this table through Panels.Require("LoginPanel"); the
-- lobby then hands the panel component to LoginPanel.Bind, which ties the controls to Lua.
local LoginPanel = {}

local account = ""

-- The panel's root object, once the panel component is created.
function LoginPanel.Awake(go)
  LoginPanel.root = go
end

function LoginPanel.Display()
  Util.Log("LoginPanel: shown again")
end

-- A pop-up covers the login screen, and goes away again.
function LoginPanel.TopPush()
  Util.Log("LoginPanel: covered")
end
function LoginPanel.TopPop()
  Util.Log("LoginPanel: uncovered")
end

local function Control(path)
  return LoginPanel.root.transform:Find(path).sceneObject
end

function LoginPanel.Bind(panel)
  panel:AddInputFieldEndEdit(Control("Card/Account"), function(go, text)
    account = text
    Util.Log("LoginPanel: account " .. text)
  end)
  panel:AddToggle(Control("Card/Remember"), function(go, on)
    Util.Log("LoginPanel: remember the account: " .. tostring(on))
  end)
  -- The music follows the slider; dragging it plays no click.
  panel:AddSlider(Control("Card/Volume"), function(go, value)
    LuaHelper.GetSoundManager():SetVolume("BackSound", value)
  end, nil, false)
  panel:AddClick(Control("Card/Login"), function()
    Util.Log("LoginPanel: signing in as \"" .. account .. "\"")
  end)
  panel:AddClick(Control("Settings"), function()
    require("Lobby/Panels/SettingsPopUp").Open()
  end)
end

return LoginPanel
