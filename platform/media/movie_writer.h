#pragma once
// Private to the platform: an H.264 movie being written.
//
// Append takes a snapshot of the picture and returns; the platform's worker
// threads convert several pictures to YUV side by side, and whichever
// worker finishes the conversion of the next frame in order feeds the ready
// frames to the encoder, one at a time, in the order they were appended.
// What the caller sees stays as if each Append had encoded its picture:
// - the frames are those appended, in that order, whichever worker
//   converted them;
// - the pictures waiting are bounded in number and in bytes: Append blocks
//   until there is room (one picture is always let in, however big); inside
//   a handler it runs the handler's background task while it waits, so a
//   quit raises QuitSignal there as from RuntimeBackgroundTask;
// - a failure of a queued picture (converting, encoding or writing) is
//   raised at the next Append, or by Finish; the movie then leaves no file;
// - Finish waits for every picture appended, then flushes the encoder and
//   writes the end of the file; inside a handler it does so while running
//   the handler's background task, and a quit meanwhile abandons the movie;
// - Abandon drops what is queued: conversions not begun are skipped, the
//   frames waiting in the encoder are not encoded, and no file is left.
//
// The file is written under a temporary name beside the target and renamed
// over it by Finish: nothing is ever under the target's name but a complete
// movie. Whether the target's name can be made is checked before the first
// picture is taken, so that a name the folder refuses fails at once.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "media/ffmpeg_util.h"
#include "media/picture.h"
#include "parallel/in_order.h"

struct MovieWriter {
  explicit MovieWriter(std::string target);
  // Let go as a scope is left normally, finishes the file; a failure here is
  // reported through ReportDeferredMediaError, since no exception may leave.
  // Let go while an exception unwinds the code that made it (more uncaught
  // exceptions than when it was made: a quit or a failure leaving the
  // handler), abandons it: a movie cut short is not put under its name.
  ~MovieWriter();
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  // Whether a track of this size and rate can be made; sets the track. The
  // rate is kept exactly as its shortest decimal text says (29.97 is
  // 2997/100), so only such rates are taken: from 0.001 to 1000000 with at
  // most 3 decimals (MovieHoldsRate). The size is one the encoder takes
  // (MovieHoldsSize).
  bool SetTrack(std::int32_t width, std::int32_t height, double rate);
  bool HasTrack() const noexcept { return width_ > 0; }
  // Queues the picture as the next frame; raises IOException, for this
  // picture or for one queued before it.
  void Append(const Picture& picture);
  // Waits for the pictures queued, writes the end of the file and puts it
  // in place; raises IOException. A movie that received no picture, or
  // failed, leaves no file.
  void Finish();
  // Ends the movie without finishing it: waits only for the conversions
  // already under way, throws the encoder's queued frames away unencoded and
  // removes the temporary file. Nothing is raised or reported.
  void Abandon() noexcept;

 private:
  // A converted frame waiting for its turn at the encoder.
  struct Converted {
    FramePtr frame;
    std::string error;  // why the conversion failed, when it did
    std::size_t charge = 0;
  };
  // A picture on its way to a worker.
  struct Job {
    std::int64_t index = 0;
    PixelSnapshot pixels;
    std::size_t charge = 0;
  };
  using Lock = std::unique_lock<std::mutex>;

  void Start();
  void CheckTargetName();
  // Flushes the encoder, writes the end of the file and puts it in place;
  // stops early, leaving it to Abandon, once the movie is abandoned.
  void Complete();
  // Waits on drained_ until `ready` holds. Inside a handler the handler's
  // background task runs every 50 ms meanwhile (the window repaints, a quit
  // raises QuitSignal from here, with the lock released).
  template <class Ready>
  void Await(Lock& lock, Ready ready);
  // FFmpeg's interrupt callback: whether the movie was abandoned.
  static int Interrupted(void* writer) noexcept;
  [[noreturn]] void Fail(const std::string& action, int code);
  void WritePackets(AVFrame* frame);
  void Discard() noexcept;
  void RaiseQueuedFailure();
  // Runs on a worker: converts the picture of frame `index`, then encodes
  // the frames that are ready in order unless another worker is doing so.
  void Convert(std::int64_t index, PixelSnapshot pixels, std::size_t charge) noexcept;
  void ConvertInto(const PixelSnapshot& picture, SwsPtr& scaler, FramePtr& frame) const;
  // Encodes a converted frame, the next in order (on the worker that takes
  // the frames in order just now).
  void Encode(Converted& next) noexcept;

  std::string target_, temp_;
  // The movie's name alone, as its failures name it: the user chose its
  // folder in the save dialog.
  std::string name_;
  std::int32_t width_ = 0, height_ = 0;  // the track's size
  int encodedWidth_ = 0, encodedHeight_ = 0;  // rounded up to even
  AVRational rate_{0, 1};
  // The encoder and the file: used by Start and Finish on the caller's
  // thread, and in between only by the one worker that drains.
  OutputFormat format_;
  CodecContext codec_;
  AVStream* stream_ = nullptr;  // owned by format_
  PacketPtr packet_;
  bool started_ = false, finished_ = false;
  const int unwindingAtCreation_;  // std::uncaught_exceptions() when made
  bool broken_ = false;  // a failure was raised: nothing more is written

  // The queue, guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable drained_;  // frames left the queue, or draining stopped
  std::int64_t appended_ = 0;        // the index the next picture gets
  std::size_t queued_ = 0, queuedBytes_ = 0;
  InOrder<Converted> line_;  // converted frames, encoded in the order they were appended
  bool completing_ = false;  // the end of the file is being written on a thread of its own
  std::atomic<bool> abandoned_{false};  // nothing more is converted, encoded or written
  std::string failure_;  // the first failure of a queued picture
  std::vector<FramePtr> spareFrames_;
  std::vector<SwsPtr> spareScalers_;  // one converter per worker at most
};


// Raises the first failure reported and forgets the others.
void RaiseDeferredMediaErrors();
