// Audio players and the mixer, heard at SDL's disk audio device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/audio/audio_output.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/pcm.h"
#include "engine/bundle/audio_clip_asset.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/physics/camera.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "tests/support/audio_capture.h"

namespace {

using engine::AudioSource;
using testing_support::DiskAudio;
using testing_support::LevelClip;
using testing_support::Peak;
using testing_support::ToneClip;

constexpr int kFull = 32767;

AudioSource* Player(std::shared_ptr<engine::AudioClipAsset> clip, bool loop = false) {
  auto* object = engine::SceneObject::Create("Player");
  auto* player = object->AddComponent<AudioSource>();
  player->play_on_create = false;
  player->clip = std::move(clip);
  player->loop = loop;
  return player;
}

std::vector<std::int16_t> Left(const std::vector<std::int16_t>& stereo) {
  std::vector<std::int16_t> left;
  for (std::size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
  return left;
}

class AudioDeviceTest : public testing::Test {
 protected:
  DiskAudio device;
  engine::Loop loop{engine::World::Get()};
};

TEST_F(AudioDeviceTest, ToneAmplitudeFollowsTheVolume) {
  auto* player = Player(ToneClip("tone", 441, 0.8f, 1.0), true);
  player->Play();
  const int full = Peak(device.Next(4410));
  ASSERT_NEAR(full, 0.8 * kFull, 0.01 * kFull);
  for (float volume : {0.5f, 0.25f, 0.0f}) {
    player->set_volume(volume);
    EXPECT_NEAR(Peak(device.Next(4410)), full * volume, 0.01 * kFull) << "volume " << volume;
  }
  // Out-of-range volumes are heard clamped to 0..1.
  player->set_volume(3);
  EXPECT_NEAR(Peak(device.Next(4410)), full, 0.01 * kFull);
  for (float silent : {-1.0f, std::nanf("")}) {
    player->set_volume(silent);
    EXPECT_EQ(Peak(device.Next(4410)), 0) << silent;
  }
}

TEST_F(AudioDeviceTest, StoppedMusicLeavesSilence) {
  auto* music = Player(ToneClip("music", 441, 0.5f, 0.5), true);
  music->Play();
  ASSERT_GT(Peak(device.Next(4410)), 0.4 * kFull);
  music->Stop();
  EXPECT_EQ(Peak(device.Next(22050)), 0);
}

TEST_F(AudioDeviceTest, ALoopingClipKeepsGoingAndAClipThatDoesNotLoopEnds) {
  // 0.05 s clips, listened to after ten of their lengths.
  auto* looping = Player(LevelClip("looping", 0.25f, 0.05), true);
  looping->Play();
  const auto left = Left(device.Next(4410, 22050));
  ASSERT_FALSE(left.empty());
  EXPECT_THAT(left, testing::Each(testing::AllOf(testing::Ge(0.25 * kFull - 2),
                                                 testing::Le(0.25 * kFull + 2))));
  looping->Stop();

  auto* once = Player(LevelClip("once", 0.25f, 0.05));
  once->Play();
  EXPECT_EQ(Peak(device.Next(4410, 22050)), 0);
}

TEST_F(AudioDeviceTest, EffectsMixAsASumClippedToFullScale) {
  struct Case {
    float a, b, heard;
  };
  for (const Case& c : {Case{0.3f, 0.4f, 0.7f}, Case{0.7f, 0.6f, 1.0f}, Case{-0.7f, -0.6f, -1.0f},
                        Case{0.5f, -0.2f, 0.3f}}) {
    auto* first = Player(LevelClip("a", c.a, 1.0));
    auto* second = Player(LevelClip("b", c.b, 1.0));
    first->Play();
    second->Play();
    const auto samples = device.Next(4410);
    ASSERT_FALSE(samples.empty());
    // Each clip was stored with 16 bits, so the sum may be one step off either way.
    const long heard = std::lround(c.heard * kFull);
    EXPECT_THAT(samples, testing::Each(testing::AllOf(testing::Ge(std::max(heard - 2, -32768L)),
                                                      testing::Le(std::min(heard + 2, 32767L)))))
        << c.a << " + " << c.b;
    first->Stop();
    second->Stop();
  }
}

TEST_F(AudioDeviceTest, ClipsOfAnotherRateKeepTheirLength) {
  // 0.1 s at 22050 Hz lasts 4410 frames at the device's 44100.
  auto* player = Player(LevelClip("slow", 0.5f, 0.1, 22050));
  const std::size_t from = device.Frames() + DiskAudio::kSettleFrames;
  device.Advance(DiskAudio::kSettleFrames);
  player->Play();
  ASSERT_TRUE(device.Advance(3 * 4410));
  const auto left = Left(device.Samples(from, device.Frames()));
  const auto heard = std::count_if(left.begin(), left.end(), [](std::int16_t s) { return s != 0; });
  EXPECT_NEAR(heard, 4410, 2);
}

TEST_F(AudioDeviceTest, AClipThatDoesNotDecodeIsAnErrorNamingItAndPlaysNothing) {
  auto sink = std::make_shared<engine::CaptureSink>();
  engine::Log::AddSink(sink);
  engine::AudioClipAsset::Info info;
  info.channels = 1;
  info.frequency = 44100;
  info.samples = 44100;
  auto broken = std::make_shared<engine::AudioClipAsset>(
      "broken_click", info, std::vector<std::uint8_t>{'n', 'o', 'i', 's', 'e'});
  auto* player = Player(broken);
  player->Play();
  EXPECT_FALSE(player->is_playing());
  loop.Step(1.0 / 30);
  EXPECT_EQ(Peak(device.Next(4410)), 0);
  EXPECT_TRUE(
      sink->Contains(engine::LogLevel::Error, "audio clip \"broken_click\" does not decode"));
  engine::Log::RemoveSink(sink);
}

// The player's state is the frame clock's, whether or not a device is there.
class PlayerStateTest : public testing::TestWithParam<bool> {
 protected:
  PlayerStateTest() {
    if (!GetParam()) {
      engine::AudioOutput::Get().Close();
      setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    } else {
      device = std::make_unique<DiskAudio>();
    }
    engine::Log::AddSink(sink);
  }
  ~PlayerStateTest() override {
    engine::Log::RemoveSink(sink);
    engine::AudioOutput::Get().Close();
  }

  int DeviceWarnings() const {
    int count = 0;
    for (const auto& line : sink->Lines())
      if (line.level == engine::LogLevel::Warning &&
          line.text.find("no audio device") != std::string::npos)
        ++count;
    return count;
  }

  std::unique_ptr<DiskAudio> device;
  std::shared_ptr<engine::CaptureSink> sink = std::make_shared<engine::CaptureSink>();
  engine::Loop loop{engine::World::Get()};
};

TEST_P(PlayerStateTest, AnEffectPlaysForItsLengthOfFrameTime) {
  auto* effect = Player(LevelClip("effect", 0.5f, 0.1));
  EXPECT_FALSE(effect->is_playing());
  effect->Play();
  EXPECT_TRUE(effect->is_playing());
  loop.Step(0.05);
  EXPECT_TRUE(effect->is_playing());
  loop.Step(0.049);
  EXPECT_TRUE(effect->is_playing());
  loop.Step(0.002);
  EXPECT_FALSE(effect->is_playing());
  effect->Play();  // from the start again
  loop.Step(0.05);
  EXPECT_TRUE(effect->is_playing());
  effect->Stop();
  EXPECT_FALSE(effect->is_playing());
}

TEST_P(PlayerStateTest, ALoopPlaysUntilStopped) {
  auto* music = Player(LevelClip("music", 0.5f, 0.1), true);
  music->Play();
  for (int i = 0; i < 30; ++i) loop.Step(1.0 / 30);
  EXPECT_TRUE(music->is_playing());
  music->Stop();
  EXPECT_FALSE(music->is_playing());
}

TEST_P(PlayerStateTest, WithoutADeviceThereIsOneWarning) {
  auto* first = Player(LevelClip("first", 0.5f, 0.1));
  auto* second = Player(LevelClip("second", 0.5f, 0.1));
  first->Play();
  second->Play();
  first->Play();
  EXPECT_TRUE(first->is_playing());
  EXPECT_TRUE(second->is_playing());
  EXPECT_EQ(DeviceWarnings(), GetParam() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Device, PlayerStateTest, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Disk" : "None"; });

TEST(AudioSourceTest, PlaysOnCreationUnlessToldNot) {
  for (bool play_on_create : {true, false}) {
    auto* object = engine::SceneObject::Create("Sound");
    object->SetActive(false);
    auto* player = object->AddComponent<AudioSource>();
    player->clip = LevelClip("sound", 0.5f, 1.0);
    player->play_on_create = play_on_create;
    engine::AudioOutput::Get().Close();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    object->SetActive(true);
    EXPECT_EQ(player->is_playing(), play_on_create);
  }
}

TEST(AudioSourceTest, RollOffAttenuatesByDistance) {
  struct Case {
    engine::RollOff roll_off;
    float distance, attenuation;
  };
  AudioSource player;
  player.min_distance = 1;
  player.max_distance = 11;
  for (const Case& c :
       {Case{engine::RollOff::Logarithmic, 0.5f, 1.0f}, Case{engine::RollOff::Logarithmic, 2, 0.5f},
        Case{engine::RollOff::Logarithmic, 10, 0.1f},
        Case{engine::RollOff::Logarithmic, 100, 1.0f / 11}, Case{engine::RollOff::Linear, 1, 1.0f},
        Case{engine::RollOff::Linear, 6, 0.5f}, Case{engine::RollOff::Linear, 11, 0.0f},
        Case{engine::RollOff::Linear, 50, 0.0f}}) {
    player.roll_off = c.roll_off;
    EXPECT_NEAR(player.Attenuation(c.distance), c.attenuation, 1e-6)
        << (c.roll_off == engine::RollOff::Linear ? "linear " : "logarithmic ") << c.distance;
  }
}

TEST_F(AudioDeviceTest, ASoundInSpaceFadesWithItsDistanceFromTheCamera) {
  engine::SceneObject::Create("Camera")->AddComponent<engine::Camera>();
  auto* player = Player(LevelClip("near", 0.8f, 2.0), true);
  player->spatial_blend = 1;
  player->roll_off = engine::RollOff::Linear;
  player->min_distance = 1;
  player->max_distance = 5;
  player->transform().set_position({3, 0, 0});
  player->Play();
  EXPECT_NEAR(Peak(device.Next(4410)), 0.4 * kFull, 2);
  player->transform().set_position({0, 0, 9});
  loop.Step(1.0 / 30);
  EXPECT_EQ(Peak(device.Next(4410)), 0);
}

// Every stored form a clip may come in decodes to the same samples.
TEST(PcmTest, WavSampleFormatsDecodeAlike) {
  const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 0.25f, -1.0f, 0.75f};
  struct Case {
    int bits;
    bool is_float;
    float tolerance;
  };
  for (const Case& c : {Case{8, false, 1.0f / 100}, Case{16, false, 1e-4f}, Case{24, false, 1e-6f},
                        Case{32, false, 1e-6f}, Case{32, true, 0}}) {
    auto clip = engine::AudioClipAsset::Decode(
        "clip", testing_support::WavBytes(2, 22050, samples, c.bits, c.is_float));
    auto pcm = engine::DecodePcm(*clip);
    EXPECT_EQ(pcm->channels, 2);
    EXPECT_EQ(pcm->frequency, 22050);
    ASSERT_EQ(pcm->samples.size(), samples.size()) << c.bits << " bits";
    for (std::size_t i = 0; i < samples.size(); ++i)
      EXPECT_NEAR(pcm->samples[i], samples[i], c.tolerance) << c.bits << " bits, sample " << i;
  }
}

TEST(PcmTest, SamplesThePlayerCannotReadAreErrors) {
  // Headers that pass when the clip is loaded: 12-bit integers, 16-bit floats.
  for (const auto& [bits, is_float] : {std::pair{12, false}, std::pair{16, true}}) {
    auto bytes = testing_support::WavBytes(1, 8000, {0.1f, 0.2f});
    bytes[34] = static_cast<std::uint8_t>(bits);  // bits per sample
    if (is_float) bytes[20] = 3;                  // the float encoding
    auto clip = engine::AudioClipAsset::Decode("odd", bytes);
    EXPECT_THROW(engine::DecodePcm(*clip), std::runtime_error) << bits << " bits";
  }
}

}  // namespace
