-- Scripts for the behaviour tests: "ObjectBase" hands out tables made by the factories in
-- `scripts`, and every call a table receives is written to `journal` as one line:
-- "<script> <function> <argument 1> <argument 2>".
journal = {}
scripts = {}
-- Every table handed out, by script name, held weakly: a table nobody else holds is collected.
live = setmetatable({}, {__mode = "v"})

-- Texts are quoted; engine objects show as their object's name.
function Describe(value)
  if type(value) == "string" then return '"' .. value .. '"' end
  if type(value) ~= "userdata" then return tostring(value) end
  local ok, object = pcall(function() return value.sceneObject end)
  if ok and object then return object.name end
  local named, name = pcall(function() return value.name end)
  if named and name then return name end
  return tostring(value)
end

function SetGlobal(name, value)
  _G[name] = value
end

-- Whether the table handed out for `name` has been collected.
function Collected(name)
  collectgarbage("collect")
  return live[name] == nil
end

function Note(line)
  journal[#journal + 1] = line
end

function TakeJournal()
  local text = table.concat(journal, "\n")
  journal = {}
  return text
end

local events = {
  "Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate", "OnDisable", "OnGUI",
  "OnDestroy", "OnApplicationPause", "OnApplicationFocus", "OnApplicationQuit",
  "OnMouseDown", "OnMouseDrag", "OnMouseEnter", "OnMouseExit", "OnMouseOver", "OnMouseUp",
  "OnMouseUpAsButton",
  "OnTriggerEnter", "OnTriggerStay", "OnTriggerExit",
  "OnTriggerEnter2D", "OnTriggerStay2D", "OnTriggerExit2D",
  "OnCollisionEnter", "OnCollisionStay", "OnCollisionExit",
  "OnCollisionEnter2D", "OnCollisionStay2D", "OnCollisionExit2D",
  "CallBack",
}

-- A table that writes every event it receives; `skip` names events it leaves out.
function Recording(name, skip)
  local t = {}
  for _, event in ipairs(events) do
    if not (skip and skip[event]) then
      t[event] = function(a, b)
        Note(name .. " " .. event .. " " .. Describe(a) .. " " .. Describe(b))
      end
    end
  end
  return t
end

function ObjectBase(name)
  Note("ObjectBase " .. name)
  local make = scripts[name] or Recording
  -- Passes on exactly what the factory returns, which may be nothing at all.
  local function keep(...)
    local t = ...
    if type(t) == "table" then live[name] = t end
    return ...
  end
  return keep(make(name))
end
