#include "files/write_pool.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "files/picture_files.h"
#include "filesystem/file_descriptor.h"
#include "filesystem/paths.h"
#include "filesystem/temp_files.h"
#include "media/jpeg.h"
#include "parallel/in_order.h"
#include "parallel/memory_budgets.h"
#include "parallel/task_pool.h"
#include "runtime/exceptions.h"
#include "runtime/runtime.h"
#include "testing.h"

namespace write_pool {

namespace {

// One content's encoding, shared by the saves of that content queued while
// it is pending: the first worker that needs it encodes, the others wait.
struct Encoding {
  std::uint64_t stamp = 0;
  std::size_t charge = 0;  // pixel bytes counted against the limit
  PixelSnapshot pixels;    // until encoded; then handed back to be let go
  std::mutex mutex;
  std::condition_variable finished;
  enum class State { kWaiting, kRunning, kDone } state = State::kWaiting;
  EncodedBytes bytes;  // none when encoding failed
  std::string error;   // then the encoder's text
};

// One save, from the call to the rename that puts it in place.
struct Save {
  std::uint64_t place = 0;  // in its stream's line
  std::string path, folder;
  int depth = 0;
  std::shared_ptr<Encoding> encoding;
  FileDescriptor into;  // the folder, opened at the save
  std::string temp;     // the complete temporary file, once written
  std::exception_ptr failure;
};

// Encoded pixels go back to the thread that saved them, which lets them go:
// a picture's storage is written in place when its last holder lets go, so
// the last release must happen on the thread that writes the pictures.
struct Released {
  PixelSnapshot pixels;
  std::size_t charge = 0;
};

class Pool {
 public:
  Pool();
  ~Pool();
  void Submit(const std::string& path, const Picture& picture);
  void WaitForPath(const std::string& path);
  void WaitForFolder(const std::string& folder);
  void WaitForAll();
  void WaitForDispatch(int depth);

  Limits CurrentLimits();
  void SetLimits(Limits limits);
  Stats CurrentStats();
  void ResetStats();
  void SetBeforeEachSave(std::function<void(const std::string&)> hook);
  void ForgetEncodings();

 private:
  using Lock = std::unique_lock<std::mutex>;
  template <class Ready>
  void Await(Lock& lock, Ready ready);
  std::exception_ptr* FailureFor(int depth);
  void RaiseFailure(Lock& lock, int depth);
  void Run(const std::shared_ptr<Save>& save);
  EncodedBytes BytesOf(Encoding& encoding, const std::string& name, JpegSink* sink);
  struct Stream;
  void Commit(std::shared_ptr<Save> save);
  void PutInPlace(Stream& stream, std::shared_ptr<Save>& save);
  Limits DefaultLimits() const;

  // The saves made at one dispatch depth (one handler, and the ones after
  // it at that depth), put in place in the order they were made: a save's
  // rename waits for every earlier one of its stream, so that what is on
  // disk is always the saves up to some point, never with holes. A nested
  // handler's saves are a stream of their own and need not wait for the
  // saves of the handler it runs inside.
  //
  // A failure is the stream's too: it is raised in the handler whose saves
  // failed (or one it runs inside), never in a handler nested in it, such
  // as a repaint during its background task, which could not undo the
  // run the frame belongs to.
  struct Stream {
    InOrder<std::shared_ptr<Save>> line;  // the saves written (or failed), put in place in turn
    std::uint64_t made = 0;               // places in line given so far
    std::size_t unfinished = 0;           // saves not yet put in place
    std::exception_ptr failure;           // the first one not yet raised
    // The saves made after a failed one and before the failure was known:
    // dropped, not written, so that no file follows the failed one.
    std::uint64_t dropFrom = 1, dropThrough = 0;
    bool Drops(std::uint64_t place) const noexcept { return place >= dropFrom && place <= dropThrough; }
  };

  std::mutex mutex_;
  std::condition_variable changed_;  // a save was put in place, or pixels came back
  std::size_t pendingCount_ = 0;
  std::map<std::string, int> pendingPaths_, pendingFolders_;
  std::map<int, Stream> streams_;  // by dispatch depth
  // The encodings pending and the last ones done, by stamp: a save of the
  // same content shares one, so that the still copies of a photo, saved
  // right after it, are written from its bytes without encoding. A few
  // frames' worth are kept done (a 24-megapixel frame is some 6 MiB).
  std::map<std::uint64_t, std::shared_ptr<Encoding>> encodings_;
  std::deque<std::pair<std::uint64_t, std::size_t>> done_;  // stamps and sizes kept done, oldest first
  std::size_t doneBytes_ = 0;
  void KeepDone(std::uint64_t stamp, std::size_t size);
  std::vector<Released> released_;
  std::size_t charged_ = 0;
  Limits limits_;
  Stats stats_;
  std::function<void(const std::string&)> beforeEach_;
};

Pool::Pool() {
  // The decoded files the saves forget must outlive the workers: made
  // before this pool, they are destroyed after it.
  ForgetDecodedFile("");
  limits_ = DefaultLimits();
  RuntimeAddDispatchEndHook([this] { WaitForDispatch(RuntimeDispatchDepth()); });
  RuntimeAddExitHook([this] { WaitForAll(); });
  RuntimeAddLastResortHook([this] { WaitForAll(); });
}

Pool::~Pool() {
  Lock lock(mutex_);
  Await(lock, [&] { return pendingCount_ == 0; });
  lock.unlock();
  for (auto& [depth, stream] : streams_) stream.line.WaitIdle();
}

Limits Pool::DefaultLimits() const {
  // Two saves per worker keep every core busy.
  return {.saves = 2 * task_pool::Workers(), .pixelBytes = memory_budgets::kFramesToEncode};
}

template <class Ready>
void Pool::Await(Lock& lock, Ready ready) {
  for (;;) {
    if (!released_.empty()) {
      std::vector<Released> letGo = std::move(released_);
      released_.clear();
      for (const Released& r : letGo) charged_ -= r.charge;
      lock.unlock();
      letGo.clear();
      lock.lock();
      continue;
    }
    if (ready()) return;
    changed_.wait(lock);
  }
}

// The failure to raise at a waiting point at that dispatch depth: one of
// the saves made at that depth or deeper; none when there is none.
std::exception_ptr* Pool::FailureFor(int depth) {
  for (auto it = streams_.lower_bound(depth); it != streams_.end(); ++it)
    if (it->second.failure) return &it->second.failure;
  return nullptr;
}

void Pool::RaiseFailure(Lock& lock, int depth) {
  std::exception_ptr* pending = FailureFor(depth);
  if (!pending) return;
  const std::exception_ptr failure = std::exchange(*pending, nullptr);
  lock.unlock();
  std::rethrow_exception(failure);
}

void Pool::Submit(const std::string& path, const Picture& picture) {
  // Failures name the frame by its name: its folder is the one the user chose.
  const std::string name = NameOfPath(path);
  PixelSnapshot pixels = picture.Snapshot();
  if (!pixels) throw IOException("while saving " + name + ": the picture is empty");
  auto save = std::make_shared<Save>();
  save->path = path;
  save->folder = FolderOfPath(path);
  save->depth = RuntimeDispatchDepth();
  {
    Lock lock(mutex_);
    RaiseFailure(lock, save->depth);  // returns only when there was none
  }
  save->into = FileDescriptor(open(save->folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (save->into.fd < 0) throw IOException("while saving " + name + ": " + std::strerror(errno));
  RemoveStaleTempFiles(save->into.fd, save->folder);
  ForgetDecodedFile(path);

  const std::size_t bytes = PixelBytes(*pixels);
  Lock lock(mutex_);
  // The same content pending or already encoded shares that encoding.
  auto share = [&] {
    auto it = encodings_.find(pixels->stamp);
    return it == encodings_.end() ? nullptr : it->second;
  };
  Await(lock, [&] {
    if (FailureFor(save->depth)) return true;
    if (pendingCount_ >= limits_.saves) return false;
    save->encoding = share();
    return save->encoding || charged_ == 0 || charged_ + bytes <= limits_.pixelBytes;
  });
  // A failure that came while this save waited is raised instead: a save
  // made once a failure is known would land after the failed one.
  if (FailureFor(save->depth)) {
    save->encoding.reset();
    RaiseFailure(lock, save->depth);
  }
  if (!save->encoding) {
    auto encoding = std::make_shared<Encoding>();
    encoding->stamp = pixels->stamp;
    encoding->charge = bytes;
    encoding->pixels = std::move(pixels);
    encodings_[encoding->stamp] = encoding;
    charged_ += bytes;
    save->encoding = std::move(encoding);
  }
  Stream& stream = streams_[save->depth];
  save->place = stream.made++;
  ++stream.unfinished;
  ++pendingCount_;
  ++pendingPaths_[save->path];
  ++pendingFolders_[save->folder];
  stats_.peakSaves = std::max(stats_.peakSaves, pendingCount_);
  stats_.peakPixelBytes = std::max(stats_.peakPixelBytes, charged_);
  lock.unlock();
  task_pool::Post([this, save] { Run(save); });
}

void Pool::WaitForPath(const std::string& path) {
  Lock lock(mutex_);
  Await(lock, [&] { return !pendingPaths_.contains(path); });
  RaiseFailure(lock, RuntimeDispatchDepth());
}

void Pool::WaitForFolder(const std::string& folder) {
  Lock lock(mutex_);
  Await(lock, [&] { return !pendingFolders_.contains(folder); });
  RaiseFailure(lock, RuntimeDispatchDepth());
}

void Pool::WaitForAll() {
  Lock lock(mutex_);
  Await(lock, [&] { return pendingCount_ == 0; });
  RaiseFailure(lock, RuntimeDispatchDepth());
}

void Pool::WaitForDispatch(int depth) {
  // The saves made inside this dispatch, and inside the ones it runs; an
  // outer handler's saves are its own dispatch's to wait for.
  Lock lock(mutex_);
  Await(lock, [&] {
    for (auto it = streams_.lower_bound(depth); it != streams_.end(); ++it)
      if (it->second.unfinished > 0) return false;
    return true;
  });
  RaiseFailure(lock, depth);
}

// The encoding's bytes; encoded here when no other save has begun it, its
// bytes then given to `sink` (if any) while they are made.
EncodedBytes Pool::BytesOf(Encoding& encoding, const std::string& name, JpegSink* sink) {
  std::unique_lock lock(encoding.mutex);
  if (encoding.state == Encoding::State::kWaiting) {
    encoding.state = Encoding::State::kRunning;
    lock.unlock();
    EncodedBytes bytes;
    std::string error;
    try {
      bytes = EncodeJPEG(*encoding.pixels, sink);
    } catch (const RuntimeException& e) {
      error = e.Message();
    } catch (const std::bad_alloc&) {
      error = "no memory to encode the picture";
    }
    {
      std::lock_guard poolLock(mutex_);
      released_.push_back({std::move(encoding.pixels), encoding.charge});
      if (bytes) KeepDone(encoding.stamp, bytes->size());
      else if (auto it = encodings_.find(encoding.stamp); it != encodings_.end() && it->second.get() == &encoding)
        encodings_.erase(it);
      ++stats_.encodes;
    }
    changed_.notify_all();
    lock.lock();
    encoding.bytes = std::move(bytes);
    encoding.error = std::move(error);
    encoding.state = Encoding::State::kDone;
    encoding.finished.notify_all();
  } else {
    encoding.finished.wait(lock, [&] { return encoding.state == Encoding::State::kDone; });
  }
  if (!encoding.bytes) throw IOException("while saving " + name + ": " + encoding.error);
  return encoding.bytes;
}

void Pool::Run(const std::shared_ptr<Save>& save) {
  std::function<void(const std::string&)> before;
  bool dropped = false;
  {
    std::lock_guard lock(mutex_);
    before = beforeEach_;
    dropped = streams_[save->depth].Drops(save->place);
  }
  try {
    if (before) before(save->path);
    // A dropped save is encoded all the same (the saves sharing its
    // encoding may be kept, and its pixels go back the usual way), but
    // nothing is written.
    const std::string name = NameOfPath(save->path);
    // The worker that encodes a frame writes its strips into the temporary
    // file while it encodes the rest, so that a frame is on disk soon after
    // its last strip is encoded. A file that cannot be made is said after
    // the encoding (a failed encoding is said first).
    struct IntoFile final : JpegSink {
      TempFileWriter* file = nullptr;
      bool given = false;
      void Part(std::span<const std::span<const unsigned char>> parts) noexcept override {
        given = true;
        file->Append(parts);
      }
      void Restart() noexcept override { file->Rewind(); }
    } sink;
    std::optional<TempFileWriter> file;
    if (!dropped) sink.file = &file.emplace(save->into.fd, name);
    const EncodedBytes bytes = BytesOf(*save->encoding, name, file ? &sink : nullptr);
    if (file) {
      if (!sink.given) file->Append(bytes->Parts());  // another save encoded it
      save->temp = file->Finish();
    }
  } catch (...) {
    save->failure = std::current_exception();
  }
  save->encoding.reset();
  Commit(save);
}

void Pool::Commit(std::shared_ptr<Save> save) {
  Stream* stream = nullptr;
  {
    std::lock_guard lock(mutex_);
    stream = &streams_[save->depth];  // map nodes stay where they are
  }
  const std::uint64_t place = save->place;
  stream->line.Finished(place, std::move(save),
                        [&](std::uint64_t, std::shared_ptr<Save>& next) { PutInPlace(*stream, next); });
}

void Pool::PutInPlace(Stream& stream, std::shared_ptr<Save>& save) {
  Lock lock(mutex_);
  const bool dropped = stream.Drops(save->place);
  lock.unlock();
  if (!save->temp.empty()) {
    if (dropped) {
      unlinkat(save->into.fd, save->temp.c_str(), 0);
    } else {
      try {
        ReplaceWithTempFile(save->into.fd, save->temp, NameOfPath(save->path));
      } catch (...) {
        save->failure = std::current_exception();
      }
    }
  }
  save->into = FileDescriptor();
  lock.lock();
  // The failure leaves the save under the lock: the thread that raises it
  // then holds its last reference, and frees it.
  if (std::exception_ptr failure = std::move(save->failure); failure && !dropped) {
    // Every save of this stream made up to now comes after this one.
    if (!stream.failure) stream.failure = std::move(failure);
    stream.dropFrom = save->place + 1;
    stream.dropThrough = stream.made - 1;
  }
  auto drop = [](auto& counts, const auto& key) {
    if (auto c = counts.find(key); c != counts.end() && --c->second <= 0) counts.erase(c);
  };
  --stream.unfinished;
  --pendingCount_;
  drop(pendingPaths_, save->path);
  drop(pendingFolders_, save->folder);
  ++stats_.writes;
  lock.unlock();
  save.reset();
  changed_.notify_all();
}

void Pool::KeepDone(std::uint64_t stamp, std::size_t size) {
  constexpr std::size_t kMostKept = 8;
  done_.emplace_back(stamp, size);
  doneBytes_ += size;
  while (done_.size() > kMostKept || doneBytes_ > memory_budgets::kEncodedFrames) {
    encodings_.erase(done_.front().first);
    doneBytes_ -= done_.front().second;
    done_.pop_front();
  }
}

void Pool::ForgetEncodings() {
  std::lock_guard lock(mutex_);
  for (const auto& [stamp, size] : done_) encodings_.erase(stamp);
  done_.clear();
  doneBytes_ = 0;
}

Limits Pool::CurrentLimits() {
  std::lock_guard lock(mutex_);
  return limits_;
}

void Pool::SetLimits(Limits limits) {
  {
    std::lock_guard lock(mutex_);
    const Limits defaults = DefaultLimits();
    limits_.saves = limits.saves ? limits.saves : defaults.saves;
    limits_.pixelBytes = limits.pixelBytes ? limits.pixelBytes : defaults.pixelBytes;
  }
  changed_.notify_all();
}

Stats Pool::CurrentStats() {
  std::lock_guard lock(mutex_);
  return stats_;
}

void Pool::ResetStats() {
  std::lock_guard lock(mutex_);
  stats_ = {};
}

void Pool::SetBeforeEachSave(std::function<void(const std::string&)> hook) {
  std::lock_guard lock(mutex_);
  beforeEach_ = std::move(hook);
}

// Made by the first save, for the rest of the process.
Pool* gPool = nullptr;

Pool& TheOne() {
  static Pool pool;
  gPool = &pool;
  return pool;
}

}  // namespace

void Submit(const std::string& path, const Picture& picture) { TheOne().Submit(path, picture); }

void WaitForPath(const std::string& path) {
  if (gPool) gPool->WaitForPath(path);
}
void WaitForFolder(const std::string& folder) {
  if (gPool) gPool->WaitForFolder(folder);
}
void WaitForAll() {
  if (gPool) gPool->WaitForAll();
}

Limits CurrentLimits() { return TheOne().CurrentLimits(); }
Stats CurrentStats() { return gPool ? gPool->CurrentStats() : Stats{}; }
void ResetStats() {
  if (gPool) gPool->ResetStats();
}
void SetLimits(Limits limits) { TheOne().SetLimits(limits); }
void SetBeforeEachSave(std::function<void(const std::string& path)> hook) {
  TheOne().SetBeforeEachSave(std::move(hook));
}
void ForgetEncodings() {
  if (gPool) gPool->ForgetEncodings();
}

}  // namespace write_pool
