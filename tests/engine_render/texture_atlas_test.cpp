#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/bundle/texture_asset.h"
#include "engine/render/texture_atlas.h"

namespace {

using engine::TextureAsset;

std::shared_ptr<TextureAsset> Solid(int width, int height, const glm::vec4& color) {
  auto texture =
      std::make_shared<TextureAsset>("solid", width, height, engine::TextureFormat::RGBA32, false);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) texture->SetPixel(x, y, color);
  return texture;
}

// Pixel rectangles of the packed inputs, from the bottom-left.
struct Box {
  int x0, y0, x1, y1;
};
Box Pixels(const glm::vec4& rect, int size) {
  return {static_cast<int>(rect.x * size + 0.5f), static_cast<int>(rect.y * size + 0.5f),
          static_cast<int>((rect.x + rect.z) * size + 0.5f),
          static_cast<int>((rect.y + rect.w) * size + 0.5f)};
}

// Every pair of rectangles keeps `padding` pixels between them, and all lie in the atlas.
void ExpectApart(const std::vector<glm::vec4>& rects, int size, int padding) {
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const Box a = Pixels(rects[i], size);
    EXPECT_GE(a.x0, 0);
    EXPECT_GE(a.y0, 0);
    EXPECT_LE(a.x1, size);
    EXPECT_LE(a.y1, size);
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      const Box b = Pixels(rects[j], size);
      const bool apart = a.x1 + padding <= b.x0 || b.x1 + padding <= a.x0 ||
                         a.y1 + padding <= b.y0 || b.y1 + padding <= a.y0;
      EXPECT_TRUE(apart) << "rectangles " << i << " and " << j;
    }
  }
}

TEST(TextureAtlasTest, InputsThatFitKeepTheirSizeTheirPixelsAndTheirEdgesInThePadding) {
  const glm::vec4 colors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  const auto big = Solid(512, 512, colors[0]);
  const auto middle = Solid(256, 128, colors[1]);
  const auto small = Solid(256, 256, colors[2]);
  // The small one's top-right pixel differs: the padding beside it repeats it.
  small->SetPixel(255, 255, {1, 1, 1, 1});
  const engine::TextureAtlas atlas =
      engine::PackTextures({big.get(), middle.get(), small.get()}, 1024, 10);
  EXPECT_EQ(atlas.scale, 1.0f);
  ASSERT_EQ(atlas.rects.size(), 3u);
  EXPECT_EQ(atlas.texture->width(), 1024);
  ExpectApart(atlas.rects, 1024, 10);
  const std::shared_ptr<TextureAsset> inputs[] = {big, middle, small};
  for (int i = 0; i < 3; ++i) {
    const Box box = Pixels(atlas.rects[i], 1024);
    EXPECT_EQ(box.x1 - box.x0, inputs[i]->width());
    EXPECT_EQ(box.y1 - box.y0, inputs[i]->height());
    EXPECT_EQ(atlas.texture->GetPixel(box.x0, box.y0), colors[i]);
    EXPECT_EQ(atlas.texture->GetPixel(box.x0 - 4, box.y0 - 4), colors[i]) << "edge repeated";
  }
  const Box last = Pixels(atlas.rects[2], 1024);
  EXPECT_EQ(atlas.texture->GetPixel(last.x1 + 3, last.y1 + 3), glm::vec4(1));
}

TEST(TextureAtlasTest, InputsThatDoNotFitAreAllScaledByOneFactorUntilTheyDo) {
  std::vector<std::shared_ptr<TextureAsset>> inputs;
  std::vector<const TextureAsset*> pointers;
  for (int i = 0; i < 5; ++i) {
    inputs.push_back(Solid(1024, 512, {0.2f * i, 1, 0, 1}));
    pointers.push_back(inputs.back().get());
  }
  const engine::TextureAtlas atlas = engine::PackTextures(pointers, 1024, 10);
  EXPECT_LT(atlas.scale, 1.0f);
  EXPECT_GT(atlas.scale, 0.3f);
  ExpectApart(atlas.rects, 1024, 10);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Box box = Pixels(atlas.rects[i], 1024);
    EXPECT_NEAR(static_cast<float>(box.x1 - box.x0) / (box.y1 - box.y0), 2.0f, 0.02f);
    const glm::vec4 centre = atlas.texture->GetPixel((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    EXPECT_NEAR(centre.r, 0.2f * i, 0.01f);
  }
}

TEST(TextureAtlasTest, AMissingInputTakesOneWhitePixel) {
  const auto red = Solid(8, 8, {1, 0, 0, 1});
  const engine::TextureAtlas atlas = engine::PackTextures({nullptr, red.get()}, 64, 4);
  const Box blank = Pixels(atlas.rects[0], 64);
  EXPECT_EQ(blank.x1 - blank.x0, 1);
  EXPECT_EQ(atlas.texture->GetPixel(blank.x0, blank.y0), glm::vec4(1));
}

}  // namespace
