-- The shell's runtime support library, loaded when the lobby starts: the per-frame events that
-- the frame pump raises. Scripts subscribe with UpdateBeat:Add(func, obj).
local Event = require "hallshell/event"

UpdateBeat = Event.New("UpdateBeat")
LateUpdateBeat = Event.New("LateUpdateBeat")
FixedUpdateBeat = Event.New("FixedUpdateBeat")

-- What the frame pump calls.
local pump = {}

function pump.Update(deltaTime, unscaledDeltaTime)
  UpdateBeat:Fire(deltaTime, unscaledDeltaTime)
end

function pump.LateUpdate()
  LateUpdateBeat:Fire()
end

function pump.FixedUpdate(fixedDeltaTime)
  FixedUpdateBeat:Fire(fixedDeltaTime)
end

return pump
