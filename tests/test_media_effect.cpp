// The cross-fade effect sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "files/folder_item.h"
#include "media/effect.h"
#include "runtime/runtime.h"
#include "support/media_fixtures.h"
#include "testing.h"

using namespace media_test;

namespace {

Ref<QTEffectSequence> Sequence(const Ref<Picture>& a, const Ref<Picture>& b, std::int32_t frames,
                               Ref<QTEffect> effect = GetQTCrossFadeEffect()) {
  Ref<QTEffectSequence> s = New<QTEffectSequence>();
  s->Constructor(effect, a, b, frames);
  return s;
}

Ref<Picture> Step(const Ref<QTEffectSequence>& s, std::int32_t j) {
  s->SetFrame(j);
  return s->Image();
}

// Photo-like pixels of `channels` bytes each: shading with fine grain up to
// the last column and row, so that every block of an encoding has detail.
std::vector<unsigned char> PhotoBytes(int w, int h, int channels, std::uint32_t seed) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * channels);
  std::uint32_t state = seed;
  std::size_t i = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        state = state * 1664525u + 1013904223u;
        bytes[i++] = static_cast<unsigned char>(x * (c + 1) + y * (3 - c % 3) + (state >> 26));
      }
  return bytes;
}

// Makes and lets go of pictures' storage of that size in both layouts,
// every byte set to `junk`: the next pictures of that size reuse it.
void LitterPixelPool(std::int32_t w, std::int32_t h, unsigned char junk) {
  std::vector<std::shared_ptr<PixelBuffer>> held;
  for (int i = 0; i < 4; ++i) {
    auto rgb = NewPixelBuffer(w, h);
    std::memset(rgb->Storage(), junk, static_cast<std::size_t>(w) * h * 4);
    auto yuv = NewPixelBuffer(w, h, PixelLayout::kYuv420);
    const std::uint8_t* end = yuv->PlaneStorage(2) + static_cast<std::size_t>(yuv->PlaneStride(2)) * ((h + 1) / 2);
    std::memset(yuv->PlaneStorage(0), junk, static_cast<std::size_t>(end - yuv->PlaneStorage(0)));
    held.push_back(std::move(rgb));
    held.push_back(std::move(yuv));
  }
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

}  // namespace

TEST(CrossFade, StepJOfNHasWeightJOverN) {
  const Ref<Picture> a = Solid(8, 6, Rgb(0, 200, 40)), b = Solid(8, 6, Rgb(255, 0, 240));
  for (std::int32_t n : {1, 2, 3, 7, 100}) {
    Ref<QTEffectSequence> s = Sequence(a, b, n);
    for (std::int32_t j = 1; j <= n; ++j) {
      Ref<Picture> p = Step(s, j);
      ASSERT_TRUE(p);
      ASSERT_EQ(p->Width(), 8);
      const double t = static_cast<double>(j) / n;
      const std::uint32_t want = Rgb(static_cast<int>(std::lround(255 * t)), static_cast<int>(std::lround(200 * (1 - t))),
                                     static_cast<int>(std::lround(40 + 200 * t)));
      ASSERT_LE(Distance(PixelAt(p, 5, 3), want), 1) << j << " of " << n;
      ASSERT_EQ(PixelAt(p, 5, 3) >> 24, 0xffu);
    }
  }
}

TEST(CrossFade, TheLastStepIsImage2ExactlyAndARequestAgainGivesTheSamePicture) {
  const Ref<Picture> a = Gradient(31, 17), b = Gradient(31, 17);
  b->Graphics()->DrawPicture(Solid(10, 10, Rgb(1, 2, 3)), 3, 3, 10, 10, 0, 0, 10, 10);
  Ref<QTEffectSequence> s = Sequence(a, b, 5);
  Ref<Picture> last = Step(s, 5);
  ASSERT_TRUE(last);
  const PixelSnapshot lastRgb = RgbOf(last), bRgb = RgbOf(b);
  for (std::int32_t y = 0; y < 17; ++y) EXPECT_TRUE(std::equal(lastRgb->Row(y), lastRgb->Row(y) + 31, bRgb->Row(y)));
  EXPECT_EQ(last->ContentStamp(), b->ContentStamp());  // saved again without encoding
  EXPECT_EQ(s->Image().get(), last.get());
  Ref<Picture> third = Step(s, 3);
  EXPECT_EQ(s->Image().get(), third.get());
  EXPECT_EQ(s->Frame(), 3);
  // Writing to a step's picture leaves image2 alone.
  last->Bits()[0] = Rgb(9, 9, 9);
  EXPECT_NE(PixelAt(b, 0, 0), Rgb(9, 9, 9));
}

TEST(CrossFade, PicturesOfDifferentSizesFadeAtImage2sSizeWithImage1FittedOnBlack) {
  const Ref<Picture> a = Solid(10, 10, Rgb(250, 250, 250)), b = Solid(40, 20, Rgb(0, 0, 200));
  Ref<QTEffectSequence> s = Sequence(a, b, 2);
  Ref<Picture> mid = Step(s, 1);
  ASSERT_TRUE(mid);
  EXPECT_EQ(mid->Width(), 40);
  EXPECT_EQ(mid->Height(), 20);
  // image1 becomes a 20 x 20 square in the middle; the bars either side are black.
  EXPECT_LE(Distance(PixelAt(mid, 20, 10), Rgb(125, 125, 225)), 2);
  EXPECT_LE(Distance(PixelAt(mid, 2, 10), Rgb(0, 0, 100)), 2);
  EXPECT_LE(Distance(PixelAt(mid, 37, 10), Rgb(0, 0, 100)), 2);
}

TEST(CrossFade, OddArgumentsGiveNoPictureAndNeverCrash) {
  const Ref<Picture> a = Solid(4, 4, Rgb(0, 0, 0)), b = Solid(4, 4, Rgb(255, 255, 255));
  Ref<QTEffectSequence> s = Sequence(a, b, 3);
  for (std::int32_t j : {0, -1, 4, 2147483647}) EXPECT_FALSE(Step(s, j)) << j;
  for (std::int32_t n : {0, -5}) EXPECT_FALSE(Step(Sequence(a, b, n), 1)) << n;
  EXPECT_FALSE(Step(Sequence(nullptr, b, 3), 1));
  EXPECT_FALSE(Step(Sequence(a, nullptr, 3), 3));
  EXPECT_FALSE(New<QTEffectSequence>()->Image());  // never constructed
  // A none effect is the cross-fade.
  EXPECT_LE(Distance(PixelAt(Step(Sequence(a, b, 2, nullptr), 1), 0, 0), Rgb(128, 128, 128)), 1);
  EXPECT_NE(GetQTCrossFadeEffect().get(), GetQTCrossFadeEffect().get());
}

TEST(CrossFade, TheSeamMakesAChosenStepGiveNone) {
  const Ref<Picture> a = Solid(4, 4, Rgb(0, 0, 0)), b = Solid(4, 4, Rgb(255, 255, 255));
  effect_seam::FailWhen([](std::int32_t step) { return step == 2; });
  Ref<QTEffectSequence> s = Sequence(a, b, 3);
  EXPECT_TRUE(Step(s, 1));
  EXPECT_FALSE(Step(s, 2));
  EXPECT_TRUE(Step(s, 3));
  effect_seam::FailWhen({});
  EXPECT_TRUE(Step(s, 2));
}

// A frame depends on its photos, margins and step alone: every byte an
// encoder reads was written for it, the padding of odd-sized planes too, so
// the same fade gives the same bytes whatever the pixel pool held before.
// Each fade runs twice as a run does (inside a handler, saved by the
// workers), after the pool was littered with other bytes.
TEST(CrossFade, TheSameFadeGivesTheSameBytesWhateverThePixelPoolHeld) {
  constexpr int kCmyk = -1;  // a sampling of its own here: 4:4:4 CMYK
  struct Photo {
    std::int32_t w, h;
    int samp;  // TJSAMP_*, or kCmyk
    int orientation = 1;
  };
  struct Margins {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  };
  struct Case {
    const char* what;
    Photo first, second;
    Margins margins = {};
  };
  const Case cases[] = {
      {"4:2:0, odd width and height", {263, 187, TJSAMP_420}, {263, 187, TJSAMP_420}},
      {"4:2:0, odd width", {263, 188, TJSAMP_420}, {263, 188, TJSAMP_420}},
      {"4:2:0, odd height", {264, 187, TJSAMP_420}, {264, 187, TJSAMP_420}},
      {"4:2:0, even sizes", {264, 188, TJSAMP_420}, {264, 188, TJSAMP_420}},
      {"4:2:2", {263, 187, TJSAMP_422}, {263, 187, TJSAMP_422}},
      {"4:4:4", {263, 187, TJSAMP_444}, {263, 187, TJSAMP_444}},
      {"grayscale", {263, 187, TJSAMP_GRAY}, {263, 187, TJSAMP_GRAY}},
      {"CMYK", {263, 187, kCmyk}, {263, 187, kCmyk}},
      {"4:2:0 then 4:4:4", {263, 187, TJSAMP_420}, {263, 187, TJSAMP_444}},
      {"a smaller first photo, fitted on black", {201, 151, TJSAMP_420}, {263, 187, TJSAMP_420}},
      {"EXIF-rotated", {187, 263, TJSAMP_420, 6}, {187, 263, TJSAMP_420, 8}},
      {"margins leaving an even corner and odd sizes", {263, 187, TJSAMP_420}, {263, 187, TJSAMP_420}, {2, 2, 4, 2}},
      {"margins leaving an odd corner", {264, 188, TJSAMP_420}, {264, 188, TJSAMP_420}, {1, 3, 2, 2}},
  };
  constexpr std::int32_t kSteps = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    std::uint32_t seed = 1;
    for (const auto& [name, photo] : {std::pair{"1.jpg", c.first}, {"2.jpg", c.second}}) {
      const bool gray = photo.samp == TJSAMP_GRAY, cmyk = photo.samp == kCmyk;
      const int channels = gray ? 1 : cmyk ? 4 : 3;
      const int format = gray ? TJPF_GRAY : cmyk ? TJPF_CMYK : TJPF_RGB;
      const auto jpeg = EncodeRaw(PhotoBytes(photo.w, photo.h, channels, seed++), photo.w, photo.h, format,
                                  cmyk ? TJSAMP_444 : photo.samp);
      WriteAll(dir / name, photo.orientation == 1 ? jpeg : WithExifOrientation(jpeg, photo.orientation));
    }
    const Margins& m = c.margins;
    auto cropped = [&](const Ref<Picture>& p) {
      const std::int32_t w = p->Width() - m.left - m.right, h = p->Height() - m.top - m.bottom;
      if (w == p->Width() && h == p->Height()) return p;
      Ref<Picture> crop = NewPicture(w, h);
      crop->Graphics()->DrawPicture(p, 0, 0, w, h, m.left, m.top, w, h);
      return crop;
    };
    auto fade = [&](unsigned char junk, const std::string& prefix) {
      ClearPictureFileCaches();  // decoded and encoded afresh
      for (const Photo& p : {c.first, c.second}) {
        const bool turned = p.orientation >= 5;
        const std::int32_t w = turned ? p.h : p.w, h = turned ? p.w : p.h;
        LitterPixelPool(w, h, junk);
        LitterPixelPool(w - m.left - m.right, h - m.top - m.bottom, junk);
      }
      RuntimeDispatch([&] {
        Ref<Picture> first = cropped(GetFolderItem(dir / "1.jpg")->OpenAsPicture());
        Ref<Picture> second = cropped(GetFolderItem(dir / "2.jpg")->OpenAsPicture());
        const bool turned = c.second.orientation >= 5;  // upright, then cropped
        ASSERT_EQ(second->Width(), (turned ? c.second.h : c.second.w) - m.left - m.right);
        Ref<QTEffectSequence> s = Sequence(first, second, kSteps);
        for (std::int32_t j = 1; j <= kSteps; ++j)
          GetFolderItem(dir / (prefix + std::to_string(j)))->SaveAsJPEG(Step(s, j));
      });
      std::vector<std::vector<unsigned char>> frames;
      for (std::int32_t j = 1; j <= kSteps; ++j) frames.push_back(ReadAll(dir / (prefix + std::to_string(j))));
      return frames;
    };
    const auto once = fade(0xab, "once"), again = fade(0x5c, "again");
    for (std::int32_t j = 1; j <= kSteps; ++j) {
      ASSERT_FALSE(once[j - 1].empty()) << "step " << j;
      EXPECT_TRUE(once[j - 1] == again[j - 1]) << "step " << j << " differs";
    }
  }
}

TEST(CrossFade, AMillionStepsInBoundedMemory) {
  const Ref<Picture> a = Solid(64, 64, Rgb(0, 0, 0)), b = Solid(64, 64, Rgb(255, 255, 255));
  Ref<QTEffectSequence> s = Sequence(a, b, 1'000'000);
  // Every step's pixels are made (read) and let go. The first half warms
  // up every allocator (a sanitizer's quarantine included); the second may
  // not grow.
  auto made = [&](std::int32_t j) { return PixelAt(Step(s, j), 0, 0) >> 24 == 0xffu; };
  for (std::int32_t j = 1; j <= 500'000; j += 13) ASSERT_TRUE(made(j));
  const long before = ResidentKilobytes();
  for (std::int32_t j = 500'001; j <= 1'000'000; j += 13) ASSERT_TRUE(made(j));
  EXPECT_LT(ResidentKilobytes() - before, 8192);
  EXPECT_LE(Distance(PixelAt(Step(s, 500'000), 0, 0), Rgb(128, 128, 128)), 1);
  EXPECT_EQ(PixelAt(Step(s, 1'000'000), 0, 0), Rgb(255, 255, 255));
  EXPECT_EQ(PixelAt(Step(s, 1), 0, 0), Rgb(0, 0, 0));
}
