#include "media/movie_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "filesystem/paths.h"
#include "filesystem/temp_files.h"
#include "media/movie.h"
#include "media/picture_qt.h"
#include "parallel/memory_budgets.h"
#include "parallel/task_pool.h"
#include "runtime/runtime.h"
#include "testing.h"

namespace {

std::mutex& DeferredMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& Deferred() {
  static std::vector<std::string> errors;
  return errors;
}

// A failure that happened where no exception could be raised (a movie
// finished as it was let go). The platform raises it at the end of the
// event handler that let the movie go.
void ReportDeferredMediaError(std::string message) {
  std::lock_guard lock(DeferredMutex());
  Deferred().push_back(std::move(message));
}

// Copies a w x h region into a frame of the encoded size, repeating the
// last column and row into the padding.
void CopyPadded(const std::uint32_t* src, std::size_t srcStride, int w, int h, std::uint32_t* dst, int dw, int dh) {
  for (int y = 0; y < dh; ++y) {
    const std::uint32_t* row = src + static_cast<std::size_t>(std::min(y, h - 1)) * srcStride;
    std::uint32_t* out = dst + static_cast<std::size_t>(y) * dw;
    std::memcpy(out, row, static_cast<std::size_t>(w) * 4);
    for (int x = w; x < dw; ++x) out[x] = row[w - 1];
  }
}


// Closing libx264 waits for the frames its threads have begun, which takes
// seconds for big frames even when the rest is dropped. An encoder given up
// (a failed or abandoned movie) is therefore closed on a thread of its own
// that nothing waits for: the closing touches the encoder's own memory only,
// so the movie's file is dealt with at once and the process may end
// meanwhile.
void CloseAside(CodecContext codec) noexcept {
  if (!codec) return;
  try {
    std::thread([codec = std::move(codec)]() mutable { codec.reset(); }).detach();
  } catch (...) {
    // No thread to be had: the encoder went with the thread's arguments,
    // closed here.
  }
}

// The rate as the fraction its decimal text says, when it has at most 3
// decimals, reduced (29.97 is 2997/100, 12.5 is 25/2): the thousandths
// nearest to it, kept when they give back the very same double.
std::optional<AVRational> ExactRate(double rate) {
  if (!(rate >= 0.001) || !(rate <= 1'000'000)) return std::nullopt;
  const long long thousandths = std::llround(rate * 1000);
  if (static_cast<double>(thousandths) / 1000 != rate) return std::nullopt;
  AVRational q{};
  Ffmpeg().av_reduce(&q.num, &q.den, thousandths, 1000, INT_MAX);
  return q;
}

// The queue's settings, shared by every movie.
struct QueueSettings {
  std::mutex mutex;
  movie_queue::Limits limits;
  movie_queue::Stats stats;
  std::function<void(std::int64_t)> beforeEach;
};
QueueSettings& Settings() {
  static QueueSettings settings;
  return settings;
}

}  // namespace

bool MovieHoldsRate(double rate) { return ExactRate(rate).has_value(); }

bool MovieHoldsSize(std::int32_t width, std::int32_t height) {
  return width >= 1 && height >= 1 && width <= kMovieLongestSide && height <= kMovieLongestSide &&
         (width <= kMovieOtherSide || height <= kMovieOtherSide);
}

namespace movie_queue {

Limits CurrentLimits() {
  // One picture per worker keeps every worker converting while the encoder
  // works.
  std::lock_guard lock(Settings().mutex);
  const Limits set = Settings().limits;
  return {.pictures = set.pictures ? set.pictures : task_pool::Workers(),
          .bytes = set.bytes ? set.bytes : memory_budgets::kMoviePictures};
}
void SetLimits(Limits limits) {
  std::lock_guard lock(Settings().mutex);
  Settings().limits = limits;
}
Stats CurrentStats() {
  std::lock_guard lock(Settings().mutex);
  return Settings().stats;
}
void ResetStats() {
  std::lock_guard lock(Settings().mutex);
  Settings().stats = {};
}
void SetBeforeEachConversion(std::function<void(std::int64_t frame)> hook) {
  std::lock_guard lock(Settings().mutex);
  Settings().beforeEach = std::move(hook);
}

}  // namespace movie_queue

void RaiseDeferredMediaErrors() {
  std::vector<std::string> errors;
  {
    std::lock_guard lock(DeferredMutex());
    errors.swap(Deferred());
  }
  if (!errors.empty()) throw IOException(errors.front());
}

MovieWriter::MovieWriter(std::string target)
    : target_(std::move(target)), name_(NameOfPath(target_)), unwindingAtCreation_(std::uncaught_exceptions()) {}

MovieWriter::~MovieWriter() {
  if (std::uncaught_exceptions() > unwindingAtCreation_) {
    Abandon();
    return;
  }
  try {
    Finish();
  } catch (const QuitSignal&) {
    Abandon();  // the application quits while the movie is finished: given up
  } catch (const RuntimeException& e) {
    ReportDeferredMediaError(e.Message());
  } catch (const std::exception& e) {
    ReportDeferredMediaError("while finishing the movie " + name_ + ": " + e.what());
  }
  // Finish waited for the workers even when it failed.
}

bool MovieWriter::SetTrack(std::int32_t width, std::int32_t height, double rate) {
  // The rate as typed: 29.97 becomes 2997/100, not 30000/1001.
  const std::optional<AVRational> q = ExactRate(rate);
  if (HasTrack() || !MovieHoldsSize(width, height) || !q) return false;
  width_ = width;
  height_ = height;
  encodedWidth_ = (width + 1) & ~1;
  encodedHeight_ = (height + 1) & ~1;
  rate_ = *q;
  return true;
}

void MovieWriter::Fail(const std::string& action, int code) {
  const std::string text = "while " + action + " " + name_ + ": " + AvErrorText(code);
  Discard();
  throw IOException(text);
}

void MovieWriter::Discard() noexcept {
  CloseAside(std::move(codec_));
  format_.reset();
  stream_ = nullptr;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

void MovieWriter::CheckTargetName() {
  // The movie is renamed to its name only when complete; a name that
  // cannot be made there must fail now, not after every frame is encoded.
  // Looking the name up asks the folder's file system without making
  // anything: a name too long for it, a folder that is none or cannot be
  // searched fail here, as a folder in the movie's place does.
  struct stat st {};
  int error = 0;
  if (lstat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) error = EISDIR;
  } else if (errno != ENOENT) {
    error = errno;
  } else {
    // Not there yet: some file systems measure a name only as it is made.
    const long longest = pathconf(FolderOfPath(target_).c_str(), _PC_NAME_MAX);
    if (longest > 0 && name_.size() > static_cast<std::size_t>(longest)) error = ENAMETOOLONG;
  }
  if (error != 0) throw IOException("while creating " + name_ + ": " + std::strerror(error));
}

void MovieWriter::Start() {
  CheckTargetName();
  temp_ = NewTempPathBeside(target_);  // the movie is written there, then renamed
  const AVCodec* encoder = Ffmpeg().avcodec_find_encoder_by_name("libx264");
  if (!encoder) Fail("making the H.264 encoder for", AVERROR_ENCODER_NOT_FOUND);
  AVFormatContext* raw = nullptr;
  int rc = Ffmpeg().avformat_alloc_output_context2(&raw, nullptr, "mov", temp_.c_str());
  if (rc < 0 || !raw) Fail("making the movie", rc < 0 ? rc : AVERROR(ENOMEM));
  format_.reset(raw);

  codec_.reset(Ffmpeg().avcodec_alloc_context3(encoder));
  if (!codec_) Fail("making the H.264 encoder for", AVERROR(ENOMEM));
  AVCodecContext* c = codec_.get();
  c->width = encodedWidth_;
  c->height = encodedHeight_;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = av_inv_q(rate_);
  c->framerate = rate_;
  c->sample_aspect_ratio = {1, 1};
  c->color_range = AVCOL_RANGE_MPEG;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->thread_count = 0;
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Ffmpeg().av_opt_set(c->priv_data, "profile", "high", 0);
  Ffmpeg().av_opt_set(c->priv_data, "crf", "18", 0);
  rc = Ffmpeg().avcodec_open2(c, encoder, nullptr);
  if (rc < 0) Fail("opening the H.264 encoder for", rc);

  stream_ = Ffmpeg().avformat_new_stream(format_.get(), nullptr);
  if (!stream_) Fail("making the video track of", AVERROR(ENOMEM));
  stream_->time_base = c->time_base;
  stream_->avg_frame_rate = rate_;
  rc = Ffmpeg().avcodec_parameters_from_context(stream_->codecpar, c);
  if (rc < 0) Fail("making the video track of", rc);
  stream_->codecpar->codec_tag = MKTAG('a', 'v', 'c', '1');

  rc = Ffmpeg().avio_open(&format_->pb, temp_.c_str(), AVIO_FLAG_WRITE);
  if (rc < 0) Fail("creating", rc);
  // Moving the index to the front reads the whole file again as it ends;
  // a movie abandoned meanwhile stops that.
  format_->interrupt_callback = {&MovieWriter::Interrupted, this};
  AVDictionary* options = nullptr;
  Ffmpeg().av_dict_set(&options, "movflags", "+faststart", 0);
  rc = Ffmpeg().avformat_write_header(format_.get(), &options);
  const std::unique_ptr<AVDictionary, DictionaryFree> unused(options);  // what the muxer did not take
  if (rc < 0) Fail("writing the header of", rc);

  packet_.reset(Ffmpeg().av_packet_alloc());
  if (!packet_) Fail("encoding", AVERROR(ENOMEM));
  started_ = true;
}

template <class Ready>
void MovieWriter::Await(Lock& lock, Ready ready) {
  RuntimeWaitHandlingEvents([&](std::chrono::milliseconds slice) {
    if (!lock.owns_lock()) lock.lock();
    if (drained_.wait_for(lock, slice, ready)) return true;
    lock.unlock();  // events are handled without the queue held
    return false;
  });
}

int MovieWriter::Interrupted(void* writer) noexcept { return static_cast<MovieWriter*>(writer)->abandoned_ ? 1 : 0; }

void MovieWriter::WritePackets(AVFrame* frame) {
  int rc = Ffmpeg().avcodec_send_frame(codec_.get(), frame);
  if (rc < 0) Fail("encoding a frame of", rc);
  for (;;) {
    if (abandoned_) return;  // what the encoder still holds is dropped
    rc = Ffmpeg().avcodec_receive_packet(codec_.get(), packet_.get());
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
    if (rc < 0) Fail("encoding a frame of", rc);
    if (packet_->duration <= 0) packet_->duration = 1;
    Ffmpeg().av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    rc = Ffmpeg().av_interleaved_write_frame(format_.get(), packet_.get());
    Ffmpeg().av_packet_unref(packet_.get());
    if (rc < 0) Fail("writing", rc);
  }
}

void MovieWriter::RaiseQueuedFailure() {
  std::string failure;
  {
    std::lock_guard lock(mutex_);
    failure = failure_;
  }
  if (failure.empty()) return;
  broken_ = true;  // raised once; later calls say the movie failed before
  throw IOException(failure);
}

void MovieWriter::Append(const Picture& picture) {
  if (broken_) throw IOException("while writing " + name_ + ": the movie failed before");
  if (finished_) throw IOException("while writing " + name_ + ": the movie is finished");
  RaiseQueuedFailure();
  if (!HasTrack()) throw IOException("while writing " + name_ + ": the movie has no video track");
  PixelSnapshot pixels = picture.Snapshot();
  if (!pixels || pixels->width <= 0 || pixels->height <= 0)
    throw IOException("while writing " + name_ + ": the picture is empty");
  if (!started_) {
    try {
      Start();
    } catch (...) {
      broken_ = true;
      throw;
    }
  }

  // The picture's pixels and its frame once converted.
  const std::size_t charge = PixelBytes(*pixels) +
                             static_cast<std::size_t>(encodedWidth_) * static_cast<std::size_t>(encodedHeight_) * 3 / 2;
  const movie_queue::Limits limits = movie_queue::CurrentLimits();
  auto job = std::make_shared<Job>(Job{.pixels = std::move(pixels), .charge = charge});
  bool queued = false;
  {
    Lock lock(mutex_);
    const auto room = [&] {
      return !failure_.empty() || queued_ == 0 ||
             (queued_ < limits.pictures && queuedBytes_ + charge <= limits.bytes);
    };
    // The wait lasts as long as the encoder holds the queue up, most of a
    // second at times with big frames (its look-ahead decides several at
    // once); a quit unwinds the handler from here, before anything of this
    // picture is queued.
    Await(lock, room);
    if (failure_.empty()) {
      queued = true;
      job->index = appended_++;
      ++queued_;
      queuedBytes_ += charge;
      std::lock_guard settings(Settings().mutex);
      Settings().stats.peakPictures = std::max(Settings().stats.peakPictures, queued_);
      Settings().stats.peakBytes = std::max(Settings().stats.peakBytes, queuedBytes_);
    }
  }
  // A failure that came while this picture waited for room is raised; one
  // that comes once it is counted in the queue is not, for then its
  // conversion must run (and skip its work), or the queue never empties.
  if (!queued) RaiseQueuedFailure();
  try {
    task_pool::Post([this, job] { Convert(job->index, std::move(job->pixels), job->charge); });
  } catch (...) {
    Convert(job->index, std::move(job->pixels), job->charge);  // no room to queue the task: done here
  }
}

void MovieWriter::ConvertInto(const PixelSnapshot& picture, SwsPtr& scaler, FramePtr& frame) const {
  auto fail = [&](int code) { throw IOException("while converting a frame of " + name_ + ": " + AvErrorText(code)); };
  if (!frame) {
    frame.reset(Ffmpeg().av_frame_alloc());
    if (!frame) fail(AVERROR(ENOMEM));
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = encodedWidth_;
    frame->height = encodedHeight_;
    frame->color_range = AVCOL_RANGE_MPEG;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    if (const int rc = Ffmpeg().av_frame_get_buffer(frame.get(), 0); rc < 0) fail(rc);
  } else if (const int rc = Ffmpeg().av_frame_make_writable(frame.get()); rc < 0) {
    fail(rc);
  }
  if (!scaler) {
    // Full-range RGB to limited-range BT.709, on one thread: the frames
    // themselves are converted side by side.
    scaler = NewScaler(encodedWidth_, encodedHeight_, AV_PIX_FMT_BGRA, encodedWidth_, encodedHeight_,
                       AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, 1);
    if (!scaler) fail(AVERROR(EINVAL));
    Ffmpeg().sws_setColorspaceDetails(scaler.get(), Ffmpeg().sws_getCoefficients(SWS_CS_ITU709), 1,
                             Ffmpeg().sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
  }

  // RGB32 at the track's size (another size fitted, centred on black), then
  // at the encoded size (odd sizes padded) in rows one after the other.
  const PixelSnapshot rgb = RgbPixels(FittedOnBlack(picture, width_, height_));
  const std::uint32_t* source = rgb->Row(0);
  std::shared_ptr<PixelBuffer> staging;
  if (rgb->width != encodedWidth_ || rgb->height != encodedHeight_ ||
      rgb->Stride() != static_cast<std::size_t>(encodedWidth_)) {
    staging = NewPixelBuffer(encodedWidth_, encodedHeight_);
    CopyPadded(source, rgb->Stride(), width_, height_, staging->Storage(), encodedWidth_, encodedHeight_);
    source = staging->Storage();
  }
  const std::uint8_t* planes[1] = {reinterpret_cast<const std::uint8_t*>(source)};
  const int strides[1] = {encodedWidth_ * 4};
  const int rc = Ffmpeg().sws_scale(scaler.get(), planes, strides, 0, encodedHeight_, frame->data, frame->linesize);
  if (rc < 0) fail(rc);
}

void MovieWriter::Convert(std::int64_t index, PixelSnapshot pixels, std::size_t charge) noexcept {
  Converted done;
  done.charge = charge;
  SwsPtr scaler;
  std::function<void(std::int64_t)> before;
  bool skip = false;
  {
    std::lock_guard lock(mutex_);
    skip = !failure_.empty() || abandoned_;  // nothing more is written: no need to convert
    if (!spareFrames_.empty()) {
      done.frame = std::move(spareFrames_.back());
      spareFrames_.pop_back();
    }
    if (!spareScalers_.empty()) {
      scaler = std::move(spareScalers_.back());
      spareScalers_.pop_back();
    }
  }
  if (!skip) {
    std::lock_guard lock(Settings().mutex);
    before = Settings().beforeEach;
    ++Settings().stats.conversions;
  }
  if (!skip) {
    try {
      if (before) before(index);
      ConvertInto(pixels, scaler, done.frame);
      done.frame->pts = index;
    } catch (const RuntimeException& e) {
      done.error = e.Message();
    } catch (const std::exception& e) {
      done.error = "while converting a frame of " + name_ + ": " + e.what();
    } catch (...) {
      done.error = "while converting a frame of " + name_ + ": an unknown failure";
    }
  }
  pixels.reset();  // outside the lock: big storage goes back to its pool
  if (scaler) {
    std::lock_guard lock(mutex_);
    spareScalers_.push_back(std::move(scaler));
  }
  line_.Finished(static_cast<std::uint64_t>(index), std::move(done),
                 [this](std::uint64_t, Converted& next) { Encode(next); });
}

void MovieWriter::Encode(Converted& next) noexcept {
  Lock lock(mutex_);
  if (abandoned_) {
    // dropped: the frame is not encoded
  } else if (failure_.empty() && !next.error.empty()) {
    failure_ = std::move(next.error);
    lock.unlock();
    Discard();
    lock.lock();
  } else if (failure_.empty()) {
    lock.unlock();
    std::string error;
    try {
      WritePackets(next.frame.get());  // a failure discards the file
    } catch (const RuntimeException& e) {
      error = e.Message();
    } catch (const std::exception& e) {
      error = "while encoding a frame of " + name_ + ": " + e.what();
    }
    lock.lock();
    if (!error.empty()) failure_ = std::move(error);
  }
  if (next.frame) spareFrames_.push_back(std::move(next.frame));
  --queued_;
  queuedBytes_ -= next.charge;
  drained_.notify_all();
}

void MovieWriter::Abandon() noexcept {
  finished_ = true;
  {
    // The workers' conversions under way and the end of the file being
    // written hold this writer: they stop soon, and the conversions not yet
    // begun skip their work.
    Lock lock(mutex_);
    abandoned_ = true;
    drained_.wait(lock, [&] { return queued_ == 0 && !completing_; });
  }
  line_.WaitIdle();
  // The encoder is closed without being flushed: the frames it holds back
  // for its look-ahead are dropped, and so is the temporary file. (A movie
  // that was complete before this is under its name already and stays.)
  Discard();
}

void MovieWriter::Finish() {
  if (finished_) return;
  finished_ = true;
  std::string failure;
  {
    Lock lock(mutex_);
    Await(lock, [&] { return queued_ == 0; });
    failure = failure_;
  }
  line_.WaitIdle();
  if (!failure.empty() && !broken_) {
    broken_ = true;
    Discard();
    throw IOException(failure);
  }
  if (broken_ || !started_) {
    Discard();
    return;
  }
  if (RuntimeDispatchDepth() == 0) return Complete();

  // Inside a handler the end of the file is written on a thread of its own
  // while the window's events are handled: flushing the frames the encoder
  // holds back and moving the index to the front take seconds for big
  // frames, and a quit meanwhile abandons the movie.
  std::string error;
  completing_ = true;
  std::thread completer;
  try {
    completer = std::thread([this, &error] {
      try {
        Complete();
      } catch (const RuntimeException& e) {
        error = e.Message();
      } catch (const std::exception& e) {
        error = "while finishing " + name_ + ": " + e.what();
      }
      std::lock_guard lock(mutex_);
      completing_ = false;
      drained_.notify_all();
    });
  } catch (const std::system_error&) {
    completing_ = false;  // no thread to be had: written here
    return Complete();
  }
  try {
    Lock lock(mutex_);
    Await(lock, [&] { return !completing_; });
  } catch (...) {
    abandoned_ = true;  // the completer stops at its next step
    completer.join();
    throw;
  }
  completer.join();
  if (!error.empty()) throw IOException(error);
}

void MovieWriter::Complete() {
  WritePackets(nullptr);
  if (abandoned_) return;
  int rc = Ffmpeg().av_write_trailer(format_.get());
  if (abandoned_) return;
  if (rc < 0) Fail("finishing", rc);
  rc = Ffmpeg().avio_closep(&format_->pb);
  if (rc < 0) Fail("finishing", rc);
  format_.reset();
  codec_.reset();
  if (abandoned_) return;
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    unlink(temp_.c_str());
    temp_.clear();
    throw IOException("while replacing " + name_ + ": " + std::strerror(error));
  }
  temp_.clear();
}
