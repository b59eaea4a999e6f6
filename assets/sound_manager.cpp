#include "assets/sound_manager.h"

#include <cmath>
#include <utility>

#include "assets/resource_manager.h"
#include "core/app_const.h"
#include "engine/audio/audio_source.h"
#include "engine/bundle/audio_clip_asset.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace assets {
namespace {

void CollectPlayers(engine::SceneObject& object,
                    std::vector<engine::Ref<engine::AudioSource>>& into) {
  for (engine::AudioSource* player : object.GetComponents<engine::AudioSource>())
    into.emplace_back(player);
  for (engine::Transform* child : object.transform().children())
    CollectPlayers(*child->scene_object(), into);
}

void CallLua(const SoundManager::LuaFunction& fun) {
  if (fun) fun->Call({});
}

}  // namespace

void SoundManager::OnCreate() {
  engine::SceneObject& host = *scene_object();
  CollectPlayers(host, m_AudioSources);
  while (static_cast<int>(m_AudioSources.size()) < EffectPoolSize) {
    auto* player = host.AddComponent<engine::AudioSource>();
    player->play_on_create = false;
    m_AudioSources.emplace_back(player);
  }
  auto* music = host.AddComponent<engine::AudioSource>();
  music->loop = true;
  music->play_on_create = false;
  music->roll_off = engine::RollOff::Linear;
  m_AudioSource = music;
}

engine::AudioSource* SoundManager::music_player() const {
  return m_AudioSource.get();
}

std::vector<engine::AudioSource*> SoundManager::effect_players() const {
  std::vector<engine::AudioSource*> players;
  for (const auto& player : m_AudioSources)
    if (auto* alive = player.get()) players.push_back(alive);
  return players;
}

void SoundManager::AddClip(const std::string& key, Clip clip) {
  if (clip) m_AudioClips.emplace(key, std::move(clip));
}

ResourceManager* SoundManager::ClipSource(const std::string& path, const std::string& abname) {
  ResourceManager* resources = ResManager(*this);
  if (!resources)
    engine::Log::Error("no ResourceManager: the clips of bundle " + abname + " of " + path +
                       " are not loaded");
  return resources;
}

SoundManager::Clip SoundManager::GetClip(const std::string& key) const {
  auto found = m_AudioClips.find(key);
  return found == m_AudioClips.end() ? nullptr : found->second;
}

void SoundManager::LoadAudioClip(const std::string& path, const std::string& abname,
                                 const std::vector<std::string>& key, LuaFunction fun) {
  if (key.size() == 1 && m_AudioClips.contains(path + key.front())) {
    CallLua(fun);
    return;
  }
  ResourceManager* resources = ClipSource(path, abname);
  if (!resources) return;
  engine::Ref<SoundManager> self(this);
  resources->LoadAsset(
      engine::AssetKind::AudioClip, path, abname, key,
      [self, path, key, fun](const ResourceManager::Result& result) {
        SoundManager* manager = self.get();
        if (!manager || result.empty()) return;
        for (std::size_t i = 0; i < result.size() && i < key.size(); ++i)
          manager->AddClip(path + key[i],
                           std::dynamic_pointer_cast<engine::AudioClipAsset>(result[i]));
        CallLua(fun);
      },
      nullptr);
}

void SoundManager::LoadAudioClips(const std::string& path, const std::string& abname,
                                  LuaFunction fun) {
  ResourceManager* resources = ClipSource(path, abname);
  if (!resources) return;
  engine::Ref<SoundManager> self(this);
  resources->LoadResources(
      path, abname, "AudioClip",
      [self, path, fun](const ResourceManager::Result& result) {
        SoundManager* manager = self.get();
        if (!manager || result.empty()) return;
        for (const auto& asset : result)
          if (auto clip = std::dynamic_pointer_cast<engine::AudioClipAsset>(asset))
            manager->AddClip(path + clip->name(), clip);
        CallLua(fun);
      },
      nullptr);
}

void SoundManager::RemoveAudioClips(const std::string& holdGameSpace) {
  std::vector<std::string> removed;
  for (const auto& [key, clip] : m_AudioClips)
    if (key.find(holdGameSpace) == std::string::npos) removed.push_back(key);
  for (const std::string& key : removed) m_AudioClips.erase(key);
}

float SoundManager::GetVolume(const std::string& str) const {
  return engine::Prefs::Get().GetFloat(core::AppConst::AppPrefix + str, 1.0f);
}

void SoundManager::SetVolume(const std::string& str, float value, const std::string& clipname) {
  // The store keeps numbers only: a value that is not one would spoil it for the next launch.
  if (!std::isfinite(value)) {
    engine::Log::Warning("volume " + str + " is not a finite number; it is not stored");
    return;
  }
  engine::Prefs::Get().SetFloat(core::AppConst::AppPrefix + str, value);
  if (str != kBackSound) return;
  engine::AudioSource* music = music_player();
  if (!music) return;
  music->set_volume(value);
  if (value == 0) {
    music->Stop();
    return;
  }
  if (!music->is_playing()) PlayBacksound(clipname.empty() ? m_BgmName : clipname);
}

void SoundManager::PlayBacksound(const std::string& name) {
  m_BgmName = name;
  engine::AudioSource* music = music_player();
  if (!music) return;
  const float volume = GetVolume(kBackSound);
  if (!(volume > 0)) {
    music->Stop();
    return;
  }
  Clip clip = GetClip(name);
  if (!clip) {
    engine::Log::Warning("Resource acquisition failure ! resourcename :" + name);
    return;
  }
  music->set_volume(volume);
  music->clip = std::move(clip);
  music->Play();
}

void SoundManager::PlayEffect(const std::string& name) {
  if (GetVolume(kSoundEffect) == 0) return;
  Clip clip = GetClip(name);
  if (!clip) {
    engine::Log::Warning("AudioClip miss" + name);
    return;
  }
  if (engine::AudioSource* player = GetLeisureAudioSource()) {
    PlayOn(*player, clip);
    return;
  }
  if (m_PlayQueue.size() >= kMaxQueuedEffects) {
    engine::Log::Warning("the effect queue is full (" + std::to_string(kMaxQueuedEffects) +
                         "): the oldest waiting effect " + m_PlayQueue.front()->name() +
                         " is dropped");
    m_PlayQueue.pop_front();
  }
  m_PlayQueue.push_back(std::move(clip));
}

engine::AudioSource* SoundManager::GetLeisureAudioSource() const {
  for (const auto& player : m_AudioSources)
    if (auto* alive = player.get(); alive && !alive->is_playing()) return alive;
  return nullptr;
}

void SoundManager::OnFixedStep() {
  if (m_PlayQueue.empty()) return;
  engine::AudioSource* player = GetLeisureAudioSource();
  if (!player) return;
  Clip clip = std::move(m_PlayQueue.front());
  m_PlayQueue.pop_front();
  PlayOn(*player, clip);
}

void SoundManager::PlayOn(engine::AudioSource& player, const Clip& clip) {
  player.set_volume(GetVolume(kSoundEffect));
  player.clip = clip;
  player.Play();
}

}  // namespace assets
