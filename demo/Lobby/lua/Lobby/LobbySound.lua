-- Lobby/LobbySound: the lobby's music and the click its buttons play. Both come from the
-- lobby's bundle "sound" and are cached under the space's name followed by the clip's name:
-- "LobbyBtn" (the effect buttons play unless they name another) and "LobbyMusic".
LobbySound = {}

function LobbySound.Start()
  local sound = LuaHelper.GetSoundManager()
  if sound == nil then return end
  sound:LoadAudioClip("Lobby", "sound", {"Btn", "Music"}, function()
    -- Stored volumes last across launches; a music volume of 0 keeps the lobby quiet.
    Util.Log("lobby sounds loaded; music volume " .. sound:GetVolume("BackSound"))
    sound:PlayBacksound("LobbyMusic")
  end)
end
