#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base.h"
#include "core/script_host.h"
#include "core/sound_host.h"
#include "engine/object.h"
#include "engine/scoped_values.h"

namespace engine {
class AudioClipAsset;
class AudioSource;
}  // namespace engine

namespace assets {

class ResourceManager;

// Plays the hall's audio: one looping music track and short effects on a pool of players,
// queuing effects while every player is busy. Clips are cached under the key space + asset
// name; the music and effect volumes live in the persistent store (AppPrefix + "BackSound",
// AppPrefix + "SoundEffect", 1.0 when never stored) and are read there each time they are used.
class SoundManager : public core::Manager, public core::SoundHost {
 public:
  using Clip = std::shared_ptr<engine::AudioClipAsset>;
  using LuaFunction = std::shared_ptr<core::ScriptFunction>;

  static inline const std::string kBackSound = "BackSound";
  static inline const std::string kSoundEffect = "SoundEffect";
  // The effect panels play for clicks unless they name another.
  static inline const std::string kClickEffect = "LobbyBtn";
  // The effect pool: the players on the manager host and its children when the manager is
  // created, topped up with players of the manager's own to this size.
  static inline int EffectPoolSize = 4;
  // Effects waiting for a free player; beyond it the oldest waiting effect is dropped.
  static constexpr std::size_t kMaxQueuedEffects = 32;

  // Loads the named clips of bundle `abname` of space `path` into the cache, then calls fun.
  void LoadAudioClip(const std::string& path, const std::string& abname,
                     const std::vector<std::string>& key, LuaFunction fun);
  // Loads every clip of the bundle into the cache, then calls fun.
  void LoadAudioClips(const std::string& path, const std::string& abname, LuaFunction fun);
  // Drops from the cache every clip whose key does not contain holdGameSpace.
  void RemoveAudioClips(const std::string& holdGameSpace);
  Clip GetClip(const std::string& key) const;
  float GetVolume(const std::string& str) const;
  void SetVolume(const std::string& str, float value, const std::string& clipname = {});
  void PlayBacksound(const std::string& name);
  void PlayEffect(const std::string& name) override;

  // The first pool player that is not playing, in pool order; nullptr when all are busy.
  engine::AudioSource* GetLeisureAudioSource() const;
  // Caches the clip under `key` unless the key holds one already.
  void AddClip(const std::string& key, Clip clip);

  engine::AudioSource* music_player() const;
  std::vector<engine::AudioSource*> effect_players() const;
  std::size_t queued_effects() const { return m_PlayQueue.size(); }

 protected:
  void OnCreate() override;
  // Starts the oldest waiting effect when a player is free: at most one per fixed step.
  void OnFixedStep() override;

 private:
  void PlayOn(engine::AudioSource& player, const Clip& clip);
  // The asset manager that loads clips, or nullptr with an error naming the bundle.
  ResourceManager* ClipSource(const std::string& path, const std::string& abname);

  std::vector<engine::Ref<engine::AudioSource>> m_AudioSources;
  engine::Ref<engine::AudioSource> m_AudioSource;
  std::string m_BgmName;
  std::deque<Clip> m_PlayQueue;
  std::map<std::string, Clip> m_AudioClips;
};

// The size of the effect pool, given back when the object goes (see ScopedValues).
using ScopedEffectPoolSize = engine::ScopedValues<&SoundManager::EffectPoolSize>;

}  // namespace assets
