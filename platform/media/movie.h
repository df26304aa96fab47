#pragma once
// Movies, read and written with FFmpeg. A movie opened from a file is read:
// Duration and Position are seconds, Picture is the frame shown at the
// position (the last frame whose time is not after it; past the end the
// last frame), with the file's rotation applied; stepping forward decodes
// onward without seeking. A movie made by CreateMovie is written: one
// H.264 track (libx264 High, CRF 18, yuv420p, BT.709 limited range, tagged
// so) in a QuickTime file with its index in front. It is written under a
// temporary name and put under its own name only when complete:
// - let go (the movie and its track) as the code that made it goes on or
//   returns, it is finished: the file is complete under its name;
// - let go while an exception unwinds that code (the platform's quit
//   signal, or a failure leaving the handler), it is abandoned: the frames
//   not yet encoded are dropped, the encoder is not flushed, and no file
//   is left, neither under its name nor a temporary one;
// - no picture appended leaves no file either.
#include <cstdint>
#include <memory>
#include <string>

#include "media/picture.h"
#include "runtime/classes.h"

class QTVideoTrack;
struct MovieReader;
struct MovieWriter;

// What a movie's track holds. A rate is kept exactly as its shortest
// decimal text says (29.97 as 2997/100), so a track takes the rates from
// 0.001 to 1000000 frames per second with at most 3 decimals: within these
// every frame's duration fits the QuickTime file's 32-bit fields, and the
// encoder's timing too. A picture is at most 16384 pixels on a side
// (libx264), and FFmpeg's limit on a picture's bytes leaves one of the sides
// at most 16128.
constexpr std::int32_t kMovieLongestSide = 16384, kMovieOtherSide = 16128;
bool MovieHoldsRate(double rate);
bool MovieHoldsSize(std::int32_t width, std::int32_t height);

class EditableMovie : public Object {
 public:
  EditableMovie();
  ~EditableMovie() override;
  static const ClassTable* StaticClass();

  // The file opened for reading; none when it holds no decodable video.
  static Ref<EditableMovie> Open(const std::string& path);
  // A new movie to be written to the path.
  static Ref<EditableMovie> Create(const std::string& path);

  double Duration();
  double Position() const noexcept { return position_; }
  void SetPosition(double seconds) noexcept { position_ = seconds; }
  // The picture at the current position; none for a movie being written.
  Ref<::Picture> Picture();
  // The video's time base as ticks per second, and its length in those ticks.
  std::int32_t TimeScale();
  std::int32_t TimeDuration();

  // A new video track of that size and rate (kept as given: 29.97 stays
  // 29.97). None when the rate is not one a track holds exactly (from
  // 0.001 to 1000000 with at most 3 decimals), the size is below 1 or
  // beyond what the encoder takes (16384 x 16128 or 16128 x 16384 at
  // most), the movie is not being written or already has its track.
  Ref<QTVideoTrack> NewVideoTrack(std::int32_t width, std::int32_t height, double frameRate);

 private:
  double position_ = 0;
  std::unique_ptr<MovieReader> reader_;
  std::shared_ptr<MovieWriter> writer_;
};

class QTVideoTrack : public Object {
 public:
  explicit QTVideoTrack(std::shared_ptr<MovieWriter> writer = nullptr);
  static const ClassTable* StaticClass();

  // The four-character codec code; "avc1", the only one written.
  std::string CompressionType() const { return compression_; }
  // Raises IOException for a code other than "avc1".
  void SetCompressionType(const std::string& type);
  // Adds the picture, as it is now, as the track's next frame: another
  // size is scaled to fit, centred on black. The frame is converted and
  // encoded on the platform's workers while the caller goes on; when the
  // pictures waiting for them are at their limit, this waits for room, and
  // inside a handler handles events meanwhile as RuntimeBackgroundTask does
  // (a quit unwinds the handler from here with QuitSignal). A failure
  // raises IOException with FFmpeg's text at this append or a later one, or
  // when the movie is finished (after the handler that let it go). The
  // first append makes the file: a name that cannot be made in its folder
  // (too long, a folder in its place) fails there, before any encoding.
  void AppendPicture(const Ref<Picture>& picture);

 private:
  std::string compression_ = "avc1";
  std::shared_ptr<MovieWriter> writer_;
};
