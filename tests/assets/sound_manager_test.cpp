// The sound manager over real bundles packed by hallpack, a real store of volumes, stepped
// frames, real Lua, and what reaches SDL's disk audio device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "assets/resource_manager.h"
#include "assets/sound_manager.h"
#include "core/facade.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/pcm.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/world.h"
#include "scripting/bind/state.h"
#include "tests/assets/content_builder.h"
#include "tests/support/audio_capture.h"
#include "tests/support/lua_eval.h"
#include "tests/support/temp_dir.h"
#include "tools/hallpack/hallpack.h"

namespace {

namespace fs = std::filesystem;
using assets::ResourceManager;
using assets::SoundManager;
using engine::LogLevel;
using testing_support::LevelClip;
using testing_support::Peak;
using testing_support::ToneClip;

// A Lua function stand-in that counts its calls.
struct CountingFunction : core::ScriptFunction {
  int calls = 0;
  void Call(const core::ScriptValues&) override { ++calls; }
};

// The sample space "Lobby" (its bundle "sound" holds the clips "click" and "music") packed into
// the data path of a simulated phone, the volumes' store in a file, and the manager host with
// the bundle manager. No audio device unless a test makes one.
class SoundManagerTest : public testing::Test {
 protected:
  engine::ScopedPaths paths;
  engine::ScopedDevice device;
  engine::ScopedPrefs prefs;
  assets::ScopedEffectPoolSize effect_pool_size;

  SoundManagerTest() {
    engine::AudioOutput::Get().Close();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    engine::Device::Get().set_platform(engine::Platform::Android);
    engine::Paths::Get().set_persistent_folder(dir.str());
    engine::Paths::Get().set_data_folder(dir.str() + "/app");
    const fs::path source = dir.path() / "src" / "Lobby";
    assets_testing::WriteSampleSpace(source);
    const std::vector<std::string> args = {
        source.string(), "--version", "1.0", "--shipped", (dir.path() / "trq").string(), "--quiet"};
    std::ostringstream out, err;
    EXPECT_EQ(hallpack::Run(args, out, err), 0) << err.str();
    engine::Prefs::Get().Open(prefs_file);
    engine::SceneObject::Create("GameManager");
    resources = facade().AddManager<ResourceManager>("ResourceManager");
    engine::Log::AddSink(log);
  }
  ~SoundManagerTest() override {
    engine::Log::RemoveSink(log);
    facade().RemoveManager("SoundManager");
    facade().RemoveManager("ResourceManager");
    engine::World::Get().Shutdown();
    engine::AudioOutput::Get().Close();
  }

  static core::AppFacade& facade() { return core::AppFacade::Instance(); }

  void CreateSoundManager(int pool = 4) {
    SoundManager::EffectPoolSize = pool;
    sound = facade().AddManager<SoundManager>("SoundManager");
  }

  // Steps frames until the condition holds; bundle opens and loads finish on worker threads.
  bool StepUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {
      if (condition()) return true;
      loop.Step(1.0 / 30);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  }
  void InitLobby() {
    bool ready = false;
    resources->Initialize("Lobby", [&] { ready = true; });
    ASSERT_TRUE(StepUntil([&] { return ready; }));
  }
  void FixedStep() { loop.Step(engine::World::Get().clock().fixed_delta_time()); }

  int Warnings(std::string_view fragment) const {
    int count = 0;
    for (const auto& line : log->Lines())
      if (line.level == LogLevel::Warning && line.text.find(fragment) != std::string::npos) ++count;
    return count;
  }
  int PlayingEffects() const {
    int count = 0;
    for (auto* player : sound->effect_players()) count += player->is_playing();
    return count;
  }

  testing_support::TempDir dir;
  fs::path prefs_file = dir.path() / "prefs.json";
  engine::Loop loop{engine::World::Get()};
  std::shared_ptr<engine::CaptureSink> log = std::make_shared<engine::CaptureSink>();
  ResourceManager* resources = nullptr;
  SoundManager* sound = nullptr;
};

TEST_F(SoundManagerTest, ThePoolIsTheHostsPlayersToppedUpToItsSize) {
  struct Case {
    int setting, on_host, on_child, pool;
  };
  for (const Case& c : {Case{4, 0, 0, 4}, Case{4, 1, 1, 4}, Case{2, 2, 1, 3}, Case{0, 0, 0, 0}}) {
    facade().RemoveManager("SoundManager");
    engine::SceneObject* host = facade().AppGameManager();
    for (auto* old : host->GetComponents<engine::AudioSource>()) engine::World::Get().Destroy(old);
    loop.Step(1.0 / 30);
    engine::SceneObject* child = engine::SceneObject::Create("Child", &host->transform());
    for (int i = 0; i < c.on_host; ++i) host->AddComponent<engine::AudioSource>();
    for (int i = 0; i < c.on_child; ++i) child->AddComponent<engine::AudioSource>();
    CreateSoundManager(c.setting);
    const auto players = sound->effect_players();
    EXPECT_EQ(players.size(), static_cast<std::size_t>(c.pool)) << c.setting << " " << c.on_host;
    auto* music = sound->music_player();
    ASSERT_NE(music, nullptr);
    EXPECT_THAT(players, testing::Not(testing::Contains(music)));
    EXPECT_TRUE(music->loop);
    EXPECT_FALSE(music->play_on_create);
    EXPECT_EQ(music->roll_off, engine::RollOff::Linear);
    engine::World::Get().Destroy(child);
  }
}

TEST_F(SoundManagerTest, VolumesAreStoredUnderThePrefixedKeysAndSurviveARestart) {
  CreateSoundManager();
  EXPECT_EQ(sound->GetVolume("BackSound"), 1.0f);
  EXPECT_EQ(sound->GetVolume("SoundEffect"), 1.0f);
  sound->SetVolume("BackSound", 0.25f);
  sound->SetVolume("SoundEffect", 0.5f, "");
  sound->SetVolume("Anything", 0.75f);
  EXPECT_EQ(engine::Prefs::Get().GetFloat("TRQ_BackSound"), 0.25f);
  EXPECT_EQ(engine::Prefs::Get().GetFloat("TRQ_SoundEffect"), 0.5f);
  // Another launch reads the store from its file.
  engine::Prefs::Get().Open(dir.path() / "elsewhere.json");
  EXPECT_EQ(sound->GetVolume("BackSound"), 1.0f);
  engine::Prefs::Get().Open(prefs_file);
  EXPECT_EQ(sound->GetVolume("BackSound"), 0.25f);
  EXPECT_EQ(sound->GetVolume("SoundEffect"), 0.5f);
  EXPECT_EQ(sound->GetVolume("Anything"), 0.75f);
  // A value that is not a number is refused, and the store stays readable.
  sound->SetVolume("BackSound", std::nanf(""));
  EXPECT_EQ(Warnings("volume BackSound is not a finite number"), 1);
  engine::Prefs::Get().Open(prefs_file);
  EXPECT_EQ(sound->GetVolume("BackSound"), 0.25f);
}

TEST_F(SoundManagerTest, LoadedClipsAreCachedUnderSpaceAndName) {
  CreateSoundManager();
  InitLobby();
  CountingFunction done;
  auto fun = std::shared_ptr<CountingFunction>(&done, [](auto*) {});
  sound->LoadAudioClips("Lobby", "sound", fun);
  ASSERT_TRUE(StepUntil([&] { return done.calls == 1; }));
  ASSERT_NE(sound->GetClip("Lobbyclick"), nullptr);
  ASSERT_NE(sound->GetClip("Lobbymusic"), nullptr);
  EXPECT_EQ(sound->GetClip("click"), nullptr);
  EXPECT_EQ(sound->GetClip("Lobbyclick")->frequency(), 22050);

  // A bundle without clips never calls back. A later request of the same bundle is answered
  // after it, so once that one is, the first has been answered too.
  sound->LoadAudioClips("Lobby", "ui", fun);
  bool later = false;
  resources->LoadAsset(
      engine::AssetKind::Text, "Lobby", "ui", {"anything"},
      [&](const ResourceManager::Result&) { later = true; }, nullptr);
  ASSERT_TRUE(StepUntil([&] { return later; }));
  EXPECT_EQ(done.calls, 1);
}

TEST_F(SoundManagerTest, LoadingOneCachedNameCallsBackAtOnceAndTwoNamesLoadKeepingTheFirst) {
  CreateSoundManager();
  InitLobby();
  auto first = LevelClip("first", 0.1f, 0.1);
  sound->AddClip("Lobbyclick", first);
  CountingFunction done;
  auto fun = std::shared_ptr<CountingFunction>(&done, [](auto*) {});
  // Cached: no load at all, so even a bundle that does not exist calls back.
  sound->LoadAudioClip("Lobby", "nosuchbundle", {"click"}, fun);
  EXPECT_EQ(done.calls, 1);

  sound->LoadAudioClip("Lobby", "sound", {"click", "music", "nothing"}, fun);
  ASSERT_TRUE(StepUntil([&] { return done.calls == 2; }));
  EXPECT_EQ(sound->GetClip("Lobbyclick"), first);
  EXPECT_NE(sound->GetClip("Lobbymusic"), nullptr);
  EXPECT_EQ(sound->GetClip("Lobbynothing"), nullptr);

  // Without a callback the clips still arrive.
  sound->RemoveAudioClips("Poker");
  sound->LoadAudioClip("Lobby", "sound", {"music"}, nullptr);
  ASSERT_TRUE(StepUntil([&] { return sound->GetClip("Lobbymusic") != nullptr; }));
  EXPECT_EQ(done.calls, 2);
}

TEST_F(SoundManagerTest, RemovingKeepsOnlyTheKeysThatContainTheSpace) {
  CreateSoundManager();
  for (const char* key : {"LobbyBtn", "Lobbymusic", "PokerDeal", "poker_lobby", "MyLobbyX"})
    sound->AddClip(key, LevelClip(key, 0.1f, 0.1));
  sound->RemoveAudioClips("Lobby");
  for (const char* kept : {"LobbyBtn", "Lobbymusic", "MyLobbyX"})
    EXPECT_NE(sound->GetClip(kept), nullptr) << kept;
  for (const char* removed : {"PokerDeal", "poker_lobby"})
    EXPECT_EQ(sound->GetClip(removed), nullptr) << removed;
}

TEST_F(SoundManagerTest, AMissingEffectIsAWarningUnlessEffectsAreOff) {
  CreateSoundManager();
  struct Case {
    float volume;
    int warnings;
  };
  for (const Case& c : {Case{1.0f, 1}, Case{0.0f, 0}, Case{-0.5f, 1}}) {
    log->Clear();
    sound->SetVolume("SoundEffect", c.volume);
    sound->PlayEffect("LobbyBtn");
    EXPECT_EQ(Warnings("AudioClip missLobbyBtn"), c.warnings) << c.volume;
    EXPECT_EQ(PlayingEffects(), 0);
  }
}

TEST_F(SoundManagerTest, EffectsStartOnFreePlayersAndOthersWaitForTheNextFreeStep) {
  CreateSoundManager(2);
  sound->AddClip("LobbyBtn", LevelClip("click", 0.1f, 0.1));
  sound->SetVolume("SoundEffect", -0.5f);  // not 0: effects still start
  for (int i = 0; i < 3; ++i) sound->PlayEffect("LobbyBtn");
  EXPECT_EQ(PlayingEffects(), 2);
  EXPECT_EQ(sound->queued_effects(), 1u);
  // The effect waits while both players are busy and starts in the first step that frees one.
  for (int steps = 0; sound->queued_effects() == 1 && steps < 100; ++steps) {
    EXPECT_EQ(PlayingEffects(), 2);
    FixedStep();
  }
  EXPECT_EQ(sound->queued_effects(), 0u);
  EXPECT_EQ(PlayingEffects(), 1);
  EXPECT_EQ(sound->effect_players().front()->volume(), -0.5f);
}

TEST_F(SoundManagerTest, OneWaitingEffectStartsPerFixedStep) {
  CreateSoundManager(3);
  sound->AddClip("LobbyBtn", LevelClip("click", 0.1f, 0.01));
  sound->AddClip("Lobbylong", LevelClip("long", 0.1f, 1.0));
  for (int i = 0; i < 3; ++i) sound->PlayEffect("Lobbylong");
  for (int i = 0; i < 3; ++i) sound->PlayEffect("LobbyBtn");
  for (auto* player : sound->effect_players()) player->Stop();
  FixedStep();
  EXPECT_EQ(sound->queued_effects(), 2u);
  FixedStep();
  EXPECT_EQ(sound->queued_effects(), 1u);
}

TEST_F(SoundManagerTest, TheEffectQueueIsBoundedDroppingTheOldestWithAWarning) {
  CreateSoundManager(0);  // nothing ever plays: every effect waits
  sound->AddClip("LobbyBtn", LevelClip("click", 0.1f, 0.1));
  sound->AddClip("Lobbylast", LevelClip("last", 0.1f, 0.1));
  for (std::size_t i = 0; i < SoundManager::kMaxQueuedEffects + 8; ++i)
    sound->PlayEffect("LobbyBtn");
  sound->PlayEffect("Lobbylast");
  EXPECT_EQ(sound->queued_effects(), SoundManager::kMaxQueuedEffects);
  EXPECT_EQ(Warnings("the oldest waiting effect click is dropped"), 9);
  for (int i = 0; i < 10; ++i) FixedStep();
  EXPECT_EQ(sound->queued_effects(), SoundManager::kMaxQueuedEffects);
}

TEST_F(SoundManagerTest, MusicFollowsItsVolume) {
  CreateSoundManager();
  auto* music = sound->music_player();
  sound->AddClip("Lobbymusic", LevelClip("music", 0.1f, 1.0));
  sound->AddClip("Lobbyother", LevelClip("other", 0.1f, 1.0));

  sound->PlayBacksound("Lobbymusic");
  EXPECT_TRUE(music->is_playing());
  EXPECT_EQ(music->clip, sound->GetClip("Lobbymusic"));

  // A missing track is a warning and the current one goes on.
  sound->PlayBacksound("Lobbygone");
  EXPECT_EQ(Warnings("Resource acquisition failure ! resourcename :Lobbygone"), 1);
  EXPECT_TRUE(music->is_playing());
  EXPECT_EQ(music->clip, sound->GetClip("Lobbymusic"));

  // Volume 0 stops the music; a later volume restarts the remembered track from its start.
  sound->SetVolume("BackSound", 0);
  EXPECT_FALSE(music->is_playing());
  sound->PlayBacksound("Lobbyother");  // remembered while the volume is 0
  EXPECT_FALSE(music->is_playing());
  for (int i = 0; i < 45; ++i) loop.Step(1.0 / 30);
  sound->SetVolume("BackSound", 0.5f);
  EXPECT_TRUE(music->is_playing());
  EXPECT_EQ(music->clip, sound->GetClip("Lobbyother"));
  EXPECT_EQ(music->volume(), 0.5f);
  // Playing already: a track named with the volume does not replace it.
  sound->SetVolume("BackSound", 0.75f, "Lobbymusic");
  EXPECT_EQ(music->clip, sound->GetClip("Lobbyother"));
  EXPECT_EQ(music->volume(), 0.75f);
  // Stopped: the named track starts.
  music->Stop();
  sound->SetVolume("BackSound", 0.75f, "Lobbymusic");
  EXPECT_EQ(music->clip, sound->GetClip("Lobbymusic"));
}

TEST_F(SoundManagerTest, MusicAndEffectsReachTheDeviceAtTheirVolumes) {
  testing_support::DiskAudio device;
  CreateSoundManager();
  sound->AddClip("Lobbymusic", ToneClip("music", 441, 0.4f, 1.0));
  sound->AddClip("LobbyBtn", LevelClip("click", 0.3f, 2.0));
  sound->SetVolume("BackSound", 0.5f);
  sound->PlayBacksound("Lobbymusic");
  EXPECT_NEAR(Peak(device.Next(4410)), 0.2 * 32767, 0.01 * 32767);
  sound->SetVolume("BackSound", 0);
  EXPECT_EQ(Peak(device.Next(4410)), 0);

  sound->SetVolume("SoundEffect", 0.5f);
  sound->PlayEffect("LobbyBtn");
  sound->PlayEffect("LobbyBtn");
  // Two effects on two players, summed: 2 x 0.3 x 0.5.
  EXPECT_NEAR(Peak(device.Next(4410)), 0.3 * 32767, 3);
}

TEST_F(SoundManagerTest, ScriptsReachTheManagerThroughLuaHelper) {
  CreateSoundManager();
  InitLobby();
  scripting::bind::LuaState lua;
  lua.InstallBindings();
  auto run = [&](const std::string& code) { testing_support::RunLua(lua, code); };
  run("sm = LuaHelper.GetSoundManager()");
  run("sm:LoadAudioClip('Lobby', 'sound', {'click'}, function() loaded = true end)");
  ASSERT_TRUE(StepUntil([&] { return testing_support::EvalLua<bool>(lua, "loaded == true"); }));
  run("sm:LoadAudioClip('Lobby', 'sound', {'music'})");
  ASSERT_TRUE(StepUntil([&] { return sound->GetClip("Lobbymusic") != nullptr; }));
  EXPECT_TRUE(testing_support::EvalLua<bool>(lua, "sm:GetClip('Lobbyclick').frequency == 22050"));
  EXPECT_TRUE(testing_support::EvalLua<bool>(lua, "sm:GetClip('Lobbynone') == nil"));
  run("sm:SetVolume('SoundEffect', 0.5)");
  run("sm:SetVolume('BackSound', 0.25, '')");
  EXPECT_EQ(testing_support::EvalLua<double>(lua, "sm:GetVolume('SoundEffect')"), 0.5);
  EXPECT_EQ(testing_support::EvalLua<double>(lua, "sm:GetVolume('BackSound')"), 0.25);
  run("sm:PlayBacksound('Lobbymusic')");
  EXPECT_TRUE(sound->music_player()->is_playing());
  run("sm:PlayEffect('Lobbyclick')");
  EXPECT_EQ(PlayingEffects(), 1);
  run("sm:RemoveAudioClips('Poker')");
  EXPECT_EQ(sound->GetClip("Lobbyclick"), nullptr);
  EXPECT_THAT(testing_support::LuaErrorOf(lua, "sm:PlayEffect()"),
              testing::HasSubstr("invalid arguments to method: SoundManager.PlayEffect"));
}

TEST(OggClipTest, DecodesToItsSamples) {
  auto clip = engine::AudioClipAsset::Decode("tone", assets_testing::Ogg());
  auto pcm = engine::DecodePcm(*clip);
  EXPECT_EQ(pcm->channels, 1);
  EXPECT_EQ(pcm->frequency, 8000);
  EXPECT_EQ(pcm->frames(), 2000u);
  float peak = 0;
  for (float s : pcm->samples) peak = std::max(peak, std::abs(s));
  EXPECT_GT(peak, 0.1f);
}

}  // namespace
