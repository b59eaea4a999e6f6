-- Main.lua: the first script of the hall. The shell runs this file once when the lobby starts,
-- then calls Main(). Everything here is global on purpose: the shell finds these names by
-- name ("Main", "ObjectBase", "Panels"."Require", "InitGame"."update").

-- Scripts of the objects that carry a Lua-bound behaviour, by script name.
local objectScripts = {}

-- Makes `script` the functions of every object whose script name is `scriptName`.
function RegisterObjectScript(scriptName, script)
  objectScripts[scriptName] = script
end

-- The shell asks for the Lua table of each new Lua-bound object by its script name.
function ObjectBase(scriptName)
  local script = objectScripts[scriptName]
  if script == nil then
    Util.LogWarning("no object script named " .. tostring(scriptName))
    return nil
  end
  return setmetatable({}, { __index = script })
end

-- Panels.Require(name) returns the Lua table of a UI panel. Panels are plain modules named
-- "<Space>/Panels/<Name>"; a missing one is reported and yields nothing.
Panels = {}
function Panels.Require(name)
  local ok, panel = pcall(require, "Lobby/Panels/" .. name)
  if not ok then
    Util.LogWarning("no panel script " .. name .. ": " .. tostring(panel))
    return nil
  end
  return panel
end

-- The shell calls InitGame.update() once per frame.
InitGame = { frames = 0 }
function InitGame.update()
  InitGame.frames = InitGame.frames + 1
end

function Main()
  Util.Log("Main: the hall's scripts are running (shell version " .. tostring(AppConst.Version) .. ")")
end
