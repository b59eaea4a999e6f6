---@meta
-- Globals the Lua host defines.

---@param t number
function WaitForSeconds(t) end
function WaitForFixedUpdate() end
function WaitForEndOfFrame() end
---@param o any
function Yield(o) end
---@param f function
---@return thread
function StartCoroutine(f, ...) end
---@param co thread
function StopCoroutine(co) end

---@class HallshellEvent
local HallshellEvent = {}
---@param func function
---@param obj? any
function HallshellEvent:Add(func, obj) end
---@param func function
---@param obj? any
function HallshellEvent:Remove(func, obj) end

---@type HallshellEvent
UpdateBeat = nil
---@type HallshellEvent
LateUpdateBeat = nil
---@type HallshellEvent
FixedUpdateBeat = nil
