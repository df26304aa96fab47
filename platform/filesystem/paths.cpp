/*
 * Splits and joins slash-separated paths, and turns file times into nanoseconds since the epoch so
 * they can be compared with the current clock.
 */
#include "filesystem/paths.h"

namespace {
// How long before a reading a change must lie for the reading to be kept.
constexpr std::int64_t kSettledNanoseconds = 50'000'000;
}  // namespace

std::string FolderOfPath(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOfPath(const std::string& path) {
  if (path == "/") return "/";
  // For a bare name, rfind gives npos, and npos + 1 wraps to 0, so the whole name is returned.
  return path.substr(path.rfind('/') + 1);
}

std::string JoinedPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::int64_t Nanoseconds(const timespec& time) noexcept {
  return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

std::int64_t NowNanoseconds() noexcept {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

bool SettledWhenRead(std::int64_t changed, std::int64_t readAt) noexcept {
  // For example, a change at 1.000 s read at 1.040 s is 40 ms apart, which is not above 50 ms, so
  // the reading is not kept.
  return readAt - changed > kSettledNanoseconds;
}
