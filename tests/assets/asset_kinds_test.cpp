#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/bundle/animation_clip_asset.h"
#include "engine/bundle/animator_controller_asset.h"
#include "engine/bundle/audio_clip_asset.h"
#include "engine/bundle/bundle.h"
#include "engine/bundle/bundle_format.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/bundle/font_asset.h"
#include "engine/bundle/material_asset.h"
#include "engine/bundle/sprite_asset.h"
#include "engine/bundle/template_asset.h"
#include "engine/bundle/text_asset.h"
#include "engine/bundle/texture_asset.h"
#include "engine/log.h"
#include "tests/assets/content_builder.h"

namespace {

using assets_testing::Bytes;
using assets_testing::ToBytes;
using engine::AssetKind;

// Each test puts its assets in a real bundle and loads them back through it.
class AssetKindsTest : public ::testing::Test {
 protected:
  void Add(AssetKind kind, const std::string& name, Bytes bytes) {
    writer_.Add(kind, name, std::move(bytes));
  }
  // For kinds described in JSON. ToBytes makes the argument a Bytes, so the call goes to the
  // overload above and not back to this one.
  void Add(AssetKind kind, const std::string& name, std::string_view json) {
    Add(kind, name, ToBytes(json));
  }
  // Call this after the last Add, since the bundle is built from what the writer holds at that
  // moment. The check is an EXPECT because the ASSERT macros return without a value and so cannot
  // be used in a function that returns one.
  std::shared_ptr<engine::Bundle> Open() {
    auto bundle = engine::Bundle::OpenMemory(writer_.Finish(), "kinds.bundle");
    EXPECT_TRUE(bundle);
    return bundle;
  }
  engine::BundleWriter writer_;
  // Captures the log from the fixture's construction on, so errors raised while opening the bundle
  // are seen as well as those from loading.
  engine::ScopedLogCapture log_;
};

TEST_F(AssetKindsTest, TextureHasItsSizeAndRgbaPixelsFromTheTop) {
  Add(AssetKind::Texture, "cards", assets_testing::Png(5, 3));
  // The test's only handle on the bundle is a temporary that goes at the end of this statement, so
  // the texture must stay usable without it.
  auto texture = Open()->Load<engine::TextureAsset>("cards");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 5);
  EXPECT_EQ(texture->height(), 3);
  ASSERT_EQ(texture->rgba().size(), 5u * 3 * 4);
  // Rows run from the top with four bytes a pixel: (2 * 5 + 4) * 4 = 56, the start of the last
  // pixel in the 60 bytes. A decoder that flipped the rows would put another pixel here.
  const std::size_t at = (2 * 5 + 4) * 4;  // pixel (4, 2)
  EXPECT_EQ(texture->rgba()[at], 4);
  EXPECT_EQ(texture->rgba()[at + 1], 2);
  EXPECT_EQ(texture->rgba()[at + 2], 6);
  EXPECT_EQ(texture->rgba()[at + 3], 255);
}

// A chunk that claims more bytes than the image has is refused before the decoder reserves room
// for the claim (a gigabyte here, from a file of a few dozen bytes).
TEST_F(AssetKindsTest, APngChunkClaimingMoreThanTheFileIsRefused) {
  Bytes png = assets_testing::Png(4, 4);
  const auto idat = std::search(png.begin(), png.end(), std::begin("IDAT"), std::end("IDAT") - 1);
  ASSERT_NE(idat, png.end());
  // In a PNG chunk the four-byte length stands directly before the four-letter type.
  const auto length = idat - 4;
  // The length is big-endian, so 0x40 followed by three zero bytes is 1073741824, the number
  // expected in the log message.
  length[0] = 0x40, length[1] = 0, length[2] = 0, length[3] = 0;
  Add(AssetKind::Texture, "claims", png);
  EXPECT_FALSE(Open()->Load(AssetKind::Texture, "claims"));
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Error,
                             "PNG chunk of 1073741824 bytes runs past the end of the image"));
}

TEST_F(AssetKindsTest, SpriteSharesTheTextureItNamesAndKeepsItsGeometry) {
  Add(AssetKind::Texture, "cards", assets_testing::Png(16, 8));
  Add(AssetKind::Sprite, "ace",
      R"({"texture": "cards", "rect": [4, 2, 8, 4], "pivot": [0, 1], "pixelsPerUnit": 50})");
  Add(AssetKind::Sprite, "plain", R"({"texture": "cards", "rect": [0, 0, 16, 8]})");
  // The bundle is kept in a variable so that the sprite and the texture compared with it below
  // come from the same one.
  auto bundle = Open();
  auto ace = bundle->Load<engine::SpriteAsset>("ace");
  ASSERT_TRUE(ace);
  EXPECT_EQ(ace->rect(), (engine::PixelRect{4, 2, 8, 4}));
  EXPECT_EQ(ace->pivot(), glm::vec2(0, 1));
  EXPECT_EQ(ace->pixels_per_unit(), 50);
  // Loading the texture by its own name must give the very one the sprite holds, not a second
  // decoded copy.
  EXPECT_EQ(ace->texture(), bundle->Load<engine::TextureAsset>("cards"));
  auto plain = bundle->Load<engine::SpriteAsset>("plain");
  ASSERT_TRUE(plain);
  // "plain" leaves out both optional keys, so these are the defaults: a pivot in the centre and
  // 100 pixels per unit.
  EXPECT_EQ(plain->pivot(), glm::vec2(0.5f, 0.5f));
  EXPECT_EQ(plain->pixels_per_unit(), 100);
}

TEST_F(AssetKindsTest, AtlasGivesItsSpritesByNameOnOneTexture) {
  Add(AssetKind::Texture, "cards", assets_testing::Png(16, 8));
  Add(AssetKind::SpriteAtlas, "faces", R"({"texture": "cards", "pixelsPerUnit": 10, "sprites": [
      {"name": "left", "rect": [0, 0, 8, 8]}, {"name": "right", "rect": [8, 0, 8, 8], "pivot": [1, 0]}]})");
  auto atlas = Open()->Load<engine::SpriteAtlasAsset>("faces");
  ASSERT_TRUE(atlas);
  ASSERT_EQ(atlas->sprites().size(), 2u);
  auto right = atlas->GetSprite("right");
  ASSERT_TRUE(right);
  EXPECT_EQ(right->rect().x, 8);
  EXPECT_EQ(right->pivot(), glm::vec2(1, 0));
  // The scale is given once for the atlas and passed on to its sprites, while the pivot is set on
  // the single sprite.
  EXPECT_EQ(right->pixels_per_unit(), 10);
  EXPECT_EQ(right->texture(), atlas->texture());
  // An unknown name gives an empty result rather than some other sprite.
  EXPECT_FALSE(atlas->GetSprite("middle"));
}

// The label becomes part of the test's name, so it must be unique and made of letters and digits.
// The logged text is the part of the error that tells this refusal from the others.
struct BadSprite {
  const char* label;
  const char* json;
  const char* logged;
};

// The texture is 16x8 in each case. In RectOutside the rectangle starts at 10 and is 8 wide, so it
// ends at 18, past the right edge at 16. A rectangle of zero width lies inside the texture but is
// refused with the same message.
const BadSprite kBadSprites[] = {
    {"MissingTexture", R"({"texture": "nothing", "rect": [0, 0, 1, 1]})",
     "texture 'nothing' is missing"},
    {"RectOutside", R"({"texture": "cards", "rect": [10, 0, 8, 8]})",
     "rectangle outside its texture"},
    {"EmptyRect", R"({"texture": "cards", "rect": [0, 0, 0, 8]})", "rectangle outside its texture"},
    {"RectNotFourNumbers", R"({"texture": "cards", "rect": [0, 0, 8]})",
     "'rect' must be an array of 4"},
    {"NoPixels", R"({"texture": "cards", "rect": [0, 0, 8, 8], "pixelsPerUnit": 0})",
     "'pixelsPerUnit' must be above 0"},
    {"NotAnObject", R"([1, 2])", "must be a JSON object"},
};

// Only the parameter interface is added here, because AssetKindsTest already derives from
// testing::Test and TestWithParam would bring in a second copy of that base.
class BadSpriteTest : public AssetKindsTest, public ::testing::WithParamInterface<BadSprite> {};

TEST_P(BadSpriteTest, LoadsEmptyWithAnErrorSayingWhy) {
  Add(AssetKind::Texture, "cards", assets_testing::Png(16, 8));
  Add(AssetKind::Sprite, "bad", GetParam().json);
  EXPECT_FALSE(Open()->Load(AssetKind::Sprite, "bad"));
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Error, GetParam().logged));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSpriteTest, ::testing::ValuesIn(kBadSprites),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(AssetKindsTest, AudioClipsReportTheirHeaderAndKeepTheirBytes) {
  const Bytes wav = assets_testing::Wav(2, 22050, 11025);
  Add(AssetKind::AudioClip, "click", wav);
  Add(AssetKind::AudioClip, "music", assets_testing::Ogg());
  auto bundle = Open();
  auto click = bundle->Load<engine::AudioClipAsset>("click");
  ASSERT_TRUE(click);
  EXPECT_EQ(click->format(), engine::AudioFormat::Wav);
  EXPECT_EQ(click->channels(), 2);
  EXPECT_EQ(click->frequency(), 22050);
  // Samples are counted per channel: the stereo clip has 11025, not 22050, which at 22050 Hz gives
  // the half second checked next.
  EXPECT_EQ(click->samples(), 11025u);
  EXPECT_DOUBLE_EQ(click->length_seconds(), 0.5);
  EXPECT_EQ(click->bytes(), wav);
  auto music = bundle->Load<engine::AudioClipAsset>("music");
  ASSERT_TRUE(music);
  EXPECT_EQ(music->format(), engine::AudioFormat::Ogg);
  EXPECT_EQ(music->channels(), 1);
  EXPECT_EQ(music->frequency(), 8000);
  EXPECT_EQ(music->samples(), 2000u);
}

TEST_F(AssetKindsTest, TruncatedWavCountsOnlyTheSamplesPresent) {
  Bytes wav = assets_testing::Wav(1, 8000, 1000);
  // Cutting the end leaves the header as it was, still describing 1000 samples. At two bytes each,
  // the 1000 data bytes left hold 500, and the clip loads with that count instead of being
  // refused.
  wav.resize(wav.size() - 1000);  // half of the 2000 data bytes are gone
  Add(AssetKind::AudioClip, "cut", wav);
  auto clip = Open()->Load<engine::AudioClipAsset>("cut");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples(), 500u);
}

TEST_F(AssetKindsTest, AudioThatIsNeitherWavNorOggLoadsEmpty) {
  Add(AssetKind::AudioClip, "noise", ToBytes("ID3 an mp3 perhaps"));
  Bytes ogg = assets_testing::Ogg();
  // The first 60 bytes still begin like an Ogg file, so this clip gets past the check of the file
  // type and fails in the stream itself, with a different error from "noise".
  ogg.resize(60);
  Add(AssetKind::AudioClip, "cut", ogg);
  auto bundle = Open();
  EXPECT_FALSE(bundle->Load(AssetKind::AudioClip, "noise"));
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Error, "not a WAV or Ogg Vorbis file"));
  EXPECT_FALSE(bundle->Load(AssetKind::AudioClip, "cut"));
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Error, "unreadable Ogg Vorbis stream"));
}

// A stream whose codebook is damaged after its headers: the decoder refuses it late, after it
// has allocated its tables, and none of that may stay behind (the sanitizer build checks).
TEST_F(AssetKindsTest, ARefusedOggStreamKeepsNoMemory) {
  Add(AssetKind::AudioClip, "damaged",
      assets_testing::ReadBytes(std::filesystem::path(HALLSHELL_TEST_DATA) /
                                "damaged_codebook.ogg"));
  // Each pass builds and opens a new bundle from the same writer, so the refusal is repeated from
  // the start and not answered from an earlier load.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Open()->Load(AssetKind::AudioClip, "damaged"));
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Error, "unreadable Ogg Vorbis stream"));
}

TEST_F(AssetKindsTest, TextAndFontKeepTheirBytes) {
  // Text beyond ASCII and the final newline must both come back unchanged.
  Add(AssetKind::Text, "notice", ToBytes("欢迎\n"));
  Add(AssetKind::Font, "hall", assets_testing::Font());
  Add(AssetKind::Font, "fake", ToBytes("GIF89a"));
  // The right signature is not enough: FreeType must be able to read the tables.
  Bytes cut = assets_testing::Font();
  cut.resize(40);
  Add(AssetKind::Font, "cut", cut);
  auto bundle = Open();
  EXPECT_EQ(bundle->Load<engine::TextAsset>("notice")->text(), "欢迎\n");
  auto font = bundle->Load<engine::FontAsset>("hall");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->name(), "hall");
  EXPECT_EQ(font->bytes(), assets_testing::Font());
  EXPECT_FALSE(bundle->Load(AssetKind::Font, "fake"));
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Error, "not a TrueType or OpenType font"));
  EXPECT_FALSE(bundle->Load(AssetKind::Font, "cut"));
  // Looks for the asset's name, so the wording of the message for unreadable tables is left open.
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Error, "cut"));
}

TEST_F(AssetKindsTest, MaterialHasItsShaderAndProperties) {
  Add(AssetKind::Material, "face",
      R"({"shader": "Unlit/Texture", "properties": {"_MainTex": "cards", "_Tiling": [13, 5], "_Glow": 0.5}})");
  auto material = Open()->Load<engine::MaterialAsset>("face");
  ASSERT_TRUE(material);
  EXPECT_EQ(material->shader(), "Unlit/Texture");
  // Get returns a pointer to the value held as the requested type, hence the dereference.
  EXPECT_EQ(*material->properties().at("_MainTex").Get<std::string>(), "cards");
  EXPECT_EQ(*material->properties().at("_Glow").Get<double>(), 0.5);
  const auto* tiling = material->properties().at("_Tiling").Get<engine::PropertyValue::Array>();
  ASSERT_TRUE(tiling);
  // Whole numbers in the JSON are read back as double too, so 13 is not asked for as an integer.
  EXPECT_EQ(*(*tiling)[0].Get<double>(), 13);
}

TEST_F(AssetKindsTest, ControllerHasParametersStatesAndDefaultState) {
  // Each entry leaves something out: "speed" has no type, "open" has no default value, and no
  // defaultState is given.
  Add(AssetKind::AnimatorController, "turn", R"({
      "parameters": [{"name": "open", "type": "trigger"}, {"name": "speed", "default": 1.5},
                     {"name": "shown", "type": "bool", "default": true}],
      "states": [{"name": "Idle", "loop": true}, {"name": "Turn", "clip": "Take 001", "speed": 2}]})");
  // "B" is not among the states, so the controller is refused as a whole rather than falling back
  // to "A".
  Add(AssetKind::AnimatorController, "wrong",
      R"({"states": [{"name": "A"}], "defaultState": "B"})");
  Add(AssetKind::AnimatorController, "twice", R"({"parameters": [{"name": "a"}, {"name": "a"}]})");
  auto bundle = Open();
  auto turn = bundle->Load<engine::AnimatorControllerAsset>("turn");
  ASSERT_TRUE(turn);
  using Type = engine::AnimatorControllerAsset::ParameterType;
  ASSERT_EQ(turn->parameters().size(), 3u);
  EXPECT_EQ(turn->parameters()[0].type, Type::Trigger);
  // A parameter without a type is a float.
  EXPECT_EQ(turn->parameters()[1].type, Type::Float);
  EXPECT_EQ(turn->parameters()[1].default_value, 1.5);
  // Default values share one numeric field, in which a bool's true is stored as 1.
  EXPECT_EQ(turn->parameters()[2].default_value, 1);
  ASSERT_EQ(turn->states().size(), 2u);
  EXPECT_TRUE(turn->states()[0].loop);
  EXPECT_EQ(turn->states()[1].clip, "Take 001");
  EXPECT_EQ(turn->states()[1].speed, 2);
  // With no defaultState in the JSON, the first listed state is taken.
  EXPECT_EQ(turn->default_state(), "Idle");
  EXPECT_FALSE(bundle->Load(AssetKind::AnimatorController, "wrong"));
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Error, "default state 'B' is not a listed state"));
  EXPECT_FALSE(bundle->Load(AssetKind::AnimatorController, "twice"));
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Error, "parameter 'a' is listed twice"));
}

TEST_F(AssetKindsTest, ClipHasItsCurvesEventsAndWrapMode) {
  Add(AssetKind::AnimationClip, "wave", R"({"wrapMode": "pingPong", "curves": [
      {"path": "Arm/Hand", "property": "scale", "keys": [
        {"time": 0, "value": [1, 1, 1], "interpolation": "stepped"},
        {"time": 0.75, "value": [2, 2, 2], "interpolation": "bezier", "inSlope": [1, 1, 1]}]}],
      "events": [{"time": 0.5, "method": "CallBackInt", "parameter": "2"},
                 {"time": 0.25, "method": "CallBack"}]})");
  auto asset = Open()->Load<engine::AnimationClipAsset>("wave");
  ASSERT_TRUE(asset);
  const engine::AnimationClip& clip = *asset->clip();
  EXPECT_EQ(clip.name, "wave");
  EXPECT_EQ(clip.wrap_mode, engine::ClipWrap::PingPong);
  EXPECT_EQ(clip.length, 0.75) << "the last key's time";
  ASSERT_EQ(clip.curves.size(), 1u);
  EXPECT_EQ(clip.curves[0].path, "Arm/Hand");
  EXPECT_EQ(clip.curves[0].property, engine::TransformCurve::Property::Scale);
  EXPECT_EQ(clip.curves[0].keys[0].interpolation, engine::KeyInterpolation::Stepped);
  EXPECT_EQ(clip.curves[0].keys[1].in_slope, glm::vec4(1, 1, 1, 0));
  ASSERT_EQ(clip.events.size(), 2u);
  EXPECT_EQ(clip.events[0].method, "CallBack") << "in order of time";
  EXPECT_EQ(clip.events[1].parameter, "2");
}

// Clips that do not read are refused with the bundle, the clip and what is wrong.
struct BadClipCase {
  const char* label;
  const char* json;
  const char* error;
};

class BadClips : public AssetKindsTest, public ::testing::WithParamInterface<BadClipCase> {};

TEST_P(BadClips, AreRefusedSayingWhereAndWhy) {
  Add(AssetKind::AnimationClip, "wave", GetParam().json);
  EXPECT_FALSE(Open()->Load(AssetKind::AnimationClip, "wave"));
  EXPECT_TRUE(
      log_->Contains(engine::LogLevel::Error, "kinds.bundle: clip 'wave' cannot be loaded"));
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Error, GetParam().error)) << GetParam().error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadClips,
    ::testing::Values(
        BadClipCase{"NotJson", "{\"curves\": [", "not valid JSON"},
        BadClipCase{"UnknownWrap", R"({"wrapMode": "bounce"})", "wrap mode 'bounce'"},
        BadClipCase{"UnknownProperty", R"({"curves": [{"property": "colour", "keys": []}]})",
                    "curve 1: property 'colour'"},
        BadClipCase{"NoKeys", R"({"curves": [{"path": "Arm"}]})", "curve 1: it has no keys"},
        BadClipCase{"ShortValue", R"({"curves": [{"keys": [{"time": 0, "value": [1, 2]}]}]})",
                    "curve 1: key 1: "},
        BadClipCase{
            "UnknownInterpolation",
            R"({"curves": [{"keys": [{"time": 0, "value": [1, 2, 3], "interpolation": "smooth"}]}]})",
            "interpolation 'smooth'"},
        BadClipCase{"NegativeTime", R"({"events": [{"time": -1, "method": "CallBack"}]})",
                    "event 1: 'time' must be"},
        BadClipCase{"EventWithoutMethod", R"({"events": [{"time": 0}]})", "event 1: 'method'"},
        BadClipCase{"EventPastTheEnd",
                    R"({"length": 1, "events": [{"time": 2, "method": "CallBack"}]})",
                    "past the clip's length"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(AssetKindsTest, AControllerKeepsTheClipsOfItsBundleThatItsStatesName) {
  Add(AssetKind::AnimationClip, "Take 001", R"({"length": 2})");
  Add(AssetKind::AnimatorController, "turn", R"({"states": [
      {"name": "Turn", "clip": "Take 001"}, {"name": "Lost", "clip": "Take 002"}, {"name": "Still"}]})");
  auto turn = Open()->Load<engine::AnimatorControllerAsset>("turn");
  ASSERT_TRUE(turn);
  ASSERT_TRUE(turn->FindClip("Take 001"));
  EXPECT_EQ(turn->FindClip("Take 001")->length, 2);
  EXPECT_FALSE(turn->FindClip("Take 002")) << "not in the bundle";
}

TEST_F(AssetKindsTest, TemplateIsTheTreeOfObjectsWithDefaultsFilledIn) {
  // The root sets nearly every key and its child almost none, so one tree shows both the values
  // read and the defaults.
  Add(AssetKind::Template, "Panel", R"({
      "name": "Panel", "layer": 5, "tag": "UI",
      "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 1]},
      "components": [{"type": "Image", "properties": {"color": [1, 0, 0, 1], "raycast": true}}],
      "children": [{"name": "Sure", "active": false, "children": [{"name": "Label"}]}]})");
  auto panel = Open()->Load<engine::TemplateAsset>("Panel");
  ASSERT_TRUE(panel);
  const engine::TemplateNode& root = panel->root();
  EXPECT_EQ(root.name, "Panel");
  EXPECT_TRUE(root.active);
  EXPECT_EQ(root.layer, 5);
  EXPECT_EQ(root.tag, "UI");
  EXPECT_EQ(root.position, glm::vec3(1, 2, 3));
  EXPECT_EQ(root.euler_degrees, glm::vec3(0, 90, 0));
  EXPECT_EQ(root.scale, glm::vec3(2, 2, 1));
  ASSERT_EQ(root.components.size(), 1u);
  EXPECT_EQ(root.components[0].type, "Image");
  EXPECT_EQ(*root.components[0].properties.at("raycast").Get<bool>(), true);
  ASSERT_EQ(root.children.size(), 1u);
  const engine::TemplateNode& sure = root.children[0];
  EXPECT_EQ(sure.name, "Sure");
  EXPECT_FALSE(sure.active);
  // The parent's layer 5 and tag "UI" are not inherited: a child that leaves them out gets layer 0
  // and "Untagged".
  EXPECT_EQ(sure.layer, 0);
  EXPECT_EQ(sure.tag, "Untagged");
  EXPECT_EQ(sure.scale, glm::vec3(1));
  ASSERT_EQ(sure.children.size(), 1u);
  EXPECT_EQ(sure.children[0].name, "Label");
}

// Builds a chain of depth + 1 objects, each the only child of the one before. The first loop opens
// the children and the second closes them: Nested(1) gives {"name": "n", "children": [{"name":
// "n"}]}.
std::string Nested(int depth) {
  std::string json = R"({"name": "n")";
  for (int i = 0; i < depth; ++i) json += R"(, "children": [{"name": "n")";
  for (int i = 0; i < depth; ++i) json += "}]";
  return json + "}";
}

// The JSON is a std::string here, unlike in BadSprite, because one case is built at run time by
// Nested.
struct BadTemplate {
  const char* label;
  std::string json;
  const char* logged;
};

// Errors inside the tree name the object by its path from the root: layer 40 on child "b" of "a"
// is reported for "a/b". Nested(200) is 201 levels deep, well past the limit of 64.
const BadTemplate kBadTemplates[] = {
    {"NoName", R"({"layer": 1})", "'name' is missing"},
    {"LayerOutOfRange", R"({"name": "a", "children": [{"name": "b", "layer": 40}]})",
     "object a/b: 'layer' must be 0 to 31"},
    {"ComponentWithoutType", R"({"name": "a", "components": [{"properties": {}}]})",
     "object a: 'type' is missing"},
    {"PositionNotThreeNumbers", R"({"name": "a", "transform": {"position": [1, 2]}})",
     "'position' must be an array of 3"},
    {"ChildrenNotArray", R"({"name": "a", "children": {}})",
     "object a: 'children' must be an array"},
    {"NestedTooDeep", Nested(200), "nested deeper than 64"},
    {"NotJson", "{\"name\": ", "not valid JSON"},
};

class BadTemplateTest : public AssetKindsTest, public ::testing::WithParamInterface<BadTemplate> {};

TEST_P(BadTemplateTest, LoadsEmptyWithAnErrorNamingTheObject) {
  Add(AssetKind::Template, "bad", GetParam().json);
  EXPECT_FALSE(Open()->Load(AssetKind::Template, "bad"));
  // On failure the last captured log line is printed, which shows the error that came instead. The
  // check for an empty log keeps back() from being called on no lines.
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Error, GetParam().logged))
      << (log_->Lines().empty() ? "" : log_->Lines().back().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadTemplateTest, ::testing::ValuesIn(kBadTemplates),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(TextureLimitsTest, ImageOverTheSizeLimitIsRefusedBeforeDecoding) {
  engine::BundleWriter writer;
  // One pixel too wide and only one high, so the width alone breaks the limit while the image
  // stays small to build.
  writer.Add(AssetKind::Texture, "wide", assets_testing::Png(engine::kMaxTextureSide + 1, 1));
  engine::ScopedLogCapture log;
  auto bundle = engine::Bundle::OpenMemory(writer.Finish(), "big.bundle");
  EXPECT_FALSE(bundle->Load(AssetKind::Texture, "wide"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "over the size limit"));
}

}  // namespace
