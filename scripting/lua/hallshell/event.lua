-- Events with ordered listeners, as the frame pump raises them (UpdateBeat and friends).
-- A listener that raises an error is reported with its traceback; the others still run.
local setmetatable, xpcall, traceback, tostring = setmetatable, xpcall, debug.traceback, tostring
local logError = Util.LogError

local Event = {}
Event.__index = Event

function Event.New(name)
  return setmetatable({ name = name, listeners = {}, firing = 0, dirty = false }, Event)
end

-- Adds func, called as func(obj, ...) when obj is given and as func(...) otherwise. A listener
-- added while the event fires is called from the next firing on.
function Event:Add(func, obj)
  if type(func) ~= "function" then
    error(self.name .. ":Add needs a function", 2)
  end
  local listeners = self.listeners
  listeners[#listeners + 1] = { func = func, obj = obj }
end

-- Removes the listener added with this function and object; it is not called again, not even
-- later in a firing under way.
function Event:Remove(func, obj)
  local listeners = self.listeners
  for i = 1, #listeners do
    local listener = listeners[i]
    if not listener.removed and listener.func == func and listener.obj == obj then
      listener.removed = true
      if self.firing > 0 then
        self.dirty = true
      else
        table.remove(listeners, i)
      end
      return
    end
  end
end

function Event:Count()
  local count = 0
  for _, listener in ipairs(self.listeners) do
    if not listener.removed then count = count + 1 end
  end
  return count
end

function Event:Clear()
  for _, listener in ipairs(self.listeners) do listener.removed = true end
  self.listeners = {}
end

function Event:Fire(...)
  local listeners = self.listeners
  self.firing = self.firing + 1
  for i = 1, #listeners do
    local listener = listeners[i]
    if not listener.removed then
      local ok, err
      if listener.obj ~= nil then
        ok, err = xpcall(listener.func, traceback, listener.obj, ...)
      else
        ok, err = xpcall(listener.func, traceback, ...)
      end
      if not ok then logError(self.name .. " listener failed: " .. tostring(err)) end
    end
  end
  self.firing = self.firing - 1
  if self.firing == 0 and self.dirty then
    self.dirty = false
    local kept = {}
    for _, listener in ipairs(self.listeners) do
      if not listener.removed then kept[#kept + 1] = listener end
    end
    self.listeners = kept
  end
end

return Event
