#pragma once
// Results that finish out of order, taken in order. Each result has a place
// in line (0, 1, 2, ...); the thread that finishes the next one in line
// takes it, and every result after it that is finished by then, one at a
// time, while the other threads go on with their work: no thread waits for
// another's result. Frames written by the workers are put in place this
// way, a frame's encoded strips are written into its file so, and a
// movie's converted pictures are encoded so.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

template <class Result>
class InOrder {
 public:
  // Result `place` is finished. `take(place, result)` is called for it and
  // for each finished result after it, in order, without this line's lock,
  // by one thread at a time: this one, unless another thread is taking
  // results now, which then takes these in turn.
  template <class Take>
  void Finished(std::uint64_t place, Result result, Take&& take) {
    std::unique_lock lock(mutex_);
    waiting_.emplace(place, std::move(result));
    if (taking_) return;
    taking_ = true;
    for (auto it = waiting_.find(next_); it != waiting_.end(); it = waiting_.find(next_)) {
      Result next = std::move(it->second);
      waiting_.erase(it);
      const std::uint64_t at = next_++;
      lock.unlock();
      take(at, next);
      lock.lock();
    }
    taking_ = false;
    idle_.notify_all();  // under the lock: once WaitIdle returns, the line may go
  }

  // Waits until no thread is taking results.
  void WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !taking_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::map<std::uint64_t, Result> waiting_;  // finished out of turn
  std::uint64_t next_ = 0;
  bool taking_ = false;
};
