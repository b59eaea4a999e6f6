-- SpaceInstaller: installs or updates a further game space through the shell's LuaGameManager,
-- then loads its manifest and starts its scripts.
SpaceInstaller = {}

local STATUS = { [1] = "copying", [2] = "checking", [3] = "downloading", [4] = "finished", [5] = "failed" }

function SpaceInstaller.Install(space)
  local updater = LuaHelper.GetLuaGameManager()
  -- The callback table: every entry is optional and gets one argument.
  updater:Initialize({
    UpdateMessage = function(data)
      local text = STATUS[data[1]] or tostring(data[1])
      if data[2] then text = text .. " " .. data[2] .. "/" .. data[3] end
      Util.Log(space .. " update: " .. text)
    end,
    OnResourceInited = function(name)
      Util.Log(name .. " is ready")
      SpaceInstaller.Start(name)
    end,
  })
  updater:CheckExtractResource(space)
end

-- Loads the space's bundle manifest, makes its scripts reachable and runs "<Space>/<Space>".
function SpaceInstaller.Start(space)
  LuaHelper.GetResManager():Initialize(space, function()
    LuaHelper.GetLuaManager():InitStart(space, function()
      LuaHelper.GetLuaManager():DoFile(space .. "/" .. space)
    end)
  end)
end
