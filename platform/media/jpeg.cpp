#include "media/jpeg.h"

#include <turbojpeg.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageIOHandler>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "media/orientation.h"
#include "parallel/block_pool.h"
#include "parallel/in_order.h"
#include "parallel/task_pool.h"

namespace {

struct TjDestroy {
  void operator()(void* handle) const noexcept { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDestroy>;

// One compressor and one decompressor per thread: making them costs more
// than a small picture's work. A decompressor that reported a problem is
// replaced: TurboJPEG 2.1 keeps a warning flag set from one call to the next.
TjHandle& DecompressorSlot() {
  thread_local TjHandle handle;
  return handle;
}
tjhandle Decompressor() {
  TjHandle& handle = DecompressorSlot();
  if (!handle) handle.reset(tjInitDecompress());
  if (!handle) throw RuntimeException("RuntimeException", std::string("while starting the JPEG decoder: ") + tjGetErrorStr2(nullptr));
  return handle.get();
}
struct ReplaceDecompressorAfterProblems {
  bool problem = false;
  ~ReplaceDecompressorAfterProblems() {
    if (problem) DecompressorSlot().reset();
  }
};
tjhandle Compressor() {
  thread_local TjHandle handle(tjInitCompress());
  if (!handle) throw RuntimeException("RuntimeException", std::string("while starting the JPEG encoder: ") + tjGetErrorStr2(nullptr));
  return handle.get();
}

// Whether the JPEG's headers hold an EXIF block (an APP1 segment starting
// "Exif"): most frames have none, and asking Qt costs more than a small
// picture's decoding.
bool HasExif(const unsigned char* data, std::size_t size) {
  for (std::size_t at = 2; at + 10 <= size && data[at] == 0xff;) {
    const unsigned marker = data[at + 1];
    if (marker == 0xda || marker == 0xd9) return false;  // the scan: no more headers
    if (marker == 0xe1 && std::memcmp(data + at + 4, "Exif", 4) == 0) return true;
    at += 2 + (std::size_t{data[at + 2]} << 8 | data[at + 3]);
  }
  return false;
}

// The EXIF orientation as Qt reads it from the header (no decoding).
Orientation ExifOrientation(const unsigned char* data, std::size_t size) {
  if (!HasExif(data, size)) return {};
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  const QImageIOHandler::Transformations t = reader.transformation();
  return {.mirror = t.testFlag(QImageIOHandler::TransformationMirror),
          .flip = t.testFlag(QImageIOHandler::TransformationFlip),
          .rotate90 = t.testFlag(QImageIOHandler::TransformationRotate90)};
}

// TurboJPEG's CMYK is Adobe's inverted form: 255 means no ink.
void CmykToRgb32(const unsigned char* cmyk, std::uint32_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, cmyk += 4) {
    const unsigned k = cmyk[3];
    const unsigned r = (cmyk[0] * k + 127) / 255, g = (cmyk[1] * k + 127) / 255, b = (cmyk[2] * k + 127) / 255;
    out[i] = 0xff000000u | (r << 16) | (g << 8) | b;
  }
}

// Whether a failed decoding leaves no picture: an error, or a warning that
// the file was cut short (TurboJPEG would make up the missing rest).
bool IsTruncationWarning(tjhandle handle) {
  if (tjGetErrorCode(handle) != TJERR_WARNING) return true;
  const char* text = tjGetErrorStr2(handle);
  return text && std::strstr(text, "remature end");
}

// Whether the image's end marker follows its first scan: a file cut short
// lacks it (its entropy-coded data holds no FF D9, every FF there being
// stuffed).
bool HasEndOfImage(const unsigned char* data, std::size_t size) {
  std::size_t at = 2;
  while (at + 4 <= size && data[at] == 0xff && data[at + 1] != 0xda)
    at += 2 + (std::size_t{data[at + 2]} << 8 | data[at + 3]);
  for (; at + 1 < size; ++at)
    if (data[at] == 0xff && data[at + 1] == 0xd9) return true;
  return false;
}

}  // namespace

bool LooksLikeJPEG(const unsigned char* data, std::size_t size) noexcept {
  return size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

std::shared_ptr<PixelBuffer> DecodeJPEG(const unsigned char* data, std::size_t size, std::string* why) {
  auto fail = [&](const std::string& text) -> std::shared_ptr<PixelBuffer> {
    if (why) *why = text;
    return nullptr;
  };
  if (!LooksLikeJPEG(data, size)) return fail("not a JPEG file");
  tjhandle tj = Decompressor();
  ReplaceDecompressorAfterProblems replace;
  int width = 0, height = 0, subsamp = 0, colorspace = 0;
  const auto length = static_cast<unsigned long>(size);
  if (tjDecompressHeader3(tj, data, length, &width, &height, &subsamp, &colorspace) != 0) {
    replace.problem = true;
    return fail(tjGetErrorStr2(tj));
  }
  if (width <= 0 || height <= 0 || std::int64_t{width} * height > kMaxPicturePixels)
    return fail("the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)");
  const Orientation orientation = ExifOrientation(data, size);
  // A colour JPEG of 4:2:0 that needs no turning is kept as it holds it: a
  // quarter of the memory of RGB32, and blended and encoded again without
  // converting. TurboJPEG writes its planes whole, luma's padding included.
  const bool yuv = subsamp == TJSAMP_420 && colorspace == TJCS_YCbCr && orientation.IsIdentity();
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  auto pixels = yuv ? NewPixelBuffer(width, height, PixelLayout::kYuv420) : NewPixelBuffer(width, height);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::unique_ptr<unsigned char[]> cmykBytes;  // every byte written by a decoding that gives a picture
  if (cmyk) cmykBytes = std::make_unique_for_overwrite<unsigned char[]>(count * 4);
  auto decode = [&](tjhandle handle, int flags) {
    if (yuv) {
      unsigned char* planes[3] = {pixels->PlaneStorage(0), pixels->PlaneStorage(1), pixels->PlaneStorage(2)};
      int strides[3] = {pixels->PlaneStride(0), pixels->PlaneStride(1), pixels->PlaneStride(2)};
      return tjDecompressToYUVPlanes(handle, data, length, planes, width, strides, height, flags);
    }
    if (cmyk) return tjDecompress2(handle, data, length, cmykBytes.get(), width, width * 4, height, TJPF_CMYK, flags);
    return tjDecompress2(handle, data, length, reinterpret_cast<unsigned char*>(pixels->Storage()), width, width * 4,
                         height, TJPF_BGRA, flags);
  };
  // Stopped at the first warning: a file cut short fails at once, where
  // TurboJPEG would otherwise make up all the rows its header claims (a
  // 1 KB file may claim a quarter of a gigapixel).
  if (decode(tj, TJFLAG_STOPONWARNING) != 0) {
    replace.problem = true;
    if (IsTruncationWarning(tj)) return fail(tjGetErrorStr2(tj));
    // Other warnings (stray bytes between markers and the like) leave a
    // complete picture, as other readers show it: decoded again to the end,
    // on a fresh decoder. TurboJPEG keeps the text of the first warning,
    // unless an error comes after it and stops the decoding: then rows are
    // missing, and the error is the reason. Being kept, that text would hide
    // a file also cut short after the stray bytes, so the end is looked for.
    const std::string warning = tjGetErrorStr2(tj);
    if (!HasEndOfImage(data, size)) return fail("Premature end of JPEG file");
    DecompressorSlot().reset();
    tj = Decompressor();
    if (decode(tj, 0) != 0 && (tjGetErrorCode(tj) != TJERR_WARNING || warning != tjGetErrorStr2(tj)))
      return fail(tjGetErrorStr2(tj));
  }
  if (cmyk) CmykToRgb32(cmykBytes.get(), pixels->Storage(), count);
  return yuv ? pixels : ApplyOrientation(std::move(pixels), orientation);
}

EncodedJpeg::EncodedJpeg(std::vector<Storage> storage, std::vector<unsigned char> joints,
                         std::vector<Part> parts) noexcept
    : storage_(std::move(storage)), joints_(std::move(joints)), parts_(std::move(parts)) {}

EncodedJpeg::~EncodedJpeg() {
  for (Storage& s : storage_) ReturnPixelStorage(std::move(s.words), s.count);
}

std::size_t EncodedJpeg::size() const noexcept {
  std::size_t total = 0;
  for (const Part& p : parts_) total += p.size();
  return total;
}

std::vector<unsigned char> EncodedJpeg::Bytes() const {
  std::vector<unsigned char> bytes;
  bytes.reserve(size());
  for (const Part& p : parts_) bytes.insert(bytes.end(), p.begin(), p.end());
  return bytes;
}

namespace {

// The JPEG bytes TurboJPEG wrote for rows [top, top + rows) of the pixels,
// in pooled storage.
struct Encoded {
  std::unique_ptr<std::uint32_t[]> storage;
  std::size_t words = 0;
  unsigned long size = 0;
  const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(storage.get()); }
};

Encoded EncodeRows(const PixelBuffer& pixels, std::int32_t top, std::int32_t rows) {
  tjhandle tj = Compressor();
  // Room for the worst case, so TurboJPEG never reallocates mid-way; taken
  // from the pool where the last encoding of this size left it.
  const unsigned long need = tjBufSize(pixels.width, rows, TJSAMP_420);
  if (need == static_cast<unsigned long>(-1))
    throw RuntimeException("RuntimeException", std::string("while encoding a JPEG: ") + tjGetErrorStr2(nullptr));
  Encoded e;
  e.words = (need + 3) / 4;
  e.storage = TakePixelStorage(e.words);
  auto* out = reinterpret_cast<unsigned char*>(e.storage.get());
  e.size = need;
  int rc = 0;
  if (pixels.Layout() == PixelLayout::kYuv420) {
    const std::size_t chromaTop = static_cast<std::size_t>(top / 2);
    const unsigned char* planes[3] = {pixels.Plane(0) + static_cast<std::size_t>(top) * pixels.PlaneStride(0),
                                      pixels.Plane(1) + chromaTop * pixels.PlaneStride(1),
                                      pixels.Plane(2) + chromaTop * pixels.PlaneStride(2)};
    const int strides[3] = {pixels.PlaneStride(0), pixels.PlaneStride(1), pixels.PlaneStride(2)};
    rc = tjCompressFromYUVPlanes(tj, planes, pixels.width, strides, rows, TJSAMP_420, &out, &e.size, 90,
                                 TJFLAG_NOREALLOC);
  } else {
    rc = tjCompress2(tj, reinterpret_cast<const unsigned char*>(pixels.Row(top)), pixels.width,
                     static_cast<int>(pixels.Stride() * 4), rows, TJPF_BGRX, &out, &e.size, TJSAMP_420, 90,
                     TJFLAG_NOREALLOC);
  }
  if (rc != 0) {
    ReturnPixelStorage(std::move(e.storage), e.words);
    throw RuntimeException("RuntimeException", std::string("while encoding a JPEG: ") + tjGetErrorStr2(tj));
  }
  return e;
}

// Where a JPEG's parts are: its headers up to the start of the scan (SOS),
// the frame header (SOF0), and its entropy-coded data.
struct JpegParts {
  std::size_t frameHeader = 0, scanHeader = 0, dataStart = 0, dataEnd = 0;
};

std::optional<JpegParts> PartsOf(const unsigned char* b, std::size_t size) {
  if (size < 4 || b[0] != 0xff || b[1] != 0xd8 || b[size - 2] != 0xff || b[size - 1] != 0xd9) return std::nullopt;
  JpegParts parts;
  for (std::size_t at = 2; at + 4 <= size;) {
    if (b[at] != 0xff) return std::nullopt;
    const unsigned marker = b[at + 1];
    const std::size_t length = std::size_t{b[at + 2]} << 8 | b[at + 3];
    if (marker == 0xc0) parts.frameHeader = at;
    if (marker == 0xda) {
      parts.scanHeader = at;
      parts.dataStart = at + 2 + length;
      parts.dataEnd = size - 2;
      return parts.frameHeader ? std::optional(parts) : std::nullopt;
    }
    at += 2 + length;
  }
  return std::nullopt;
}

// MCU rows of 16 pixels per strip, and the strips of a picture: a big
// picture is encoded in strips side by side.
constexpr std::int32_t kMinStripRows = 256;

// Whether a strip's tables (everything before its frame header's height,
// and after it up to its scan's data) are the first strip's.
bool SameTables(const unsigned char* first, const JpegParts& f, const unsigned char* other, const JpegParts& p) {
  return p.scanHeader == f.scanHeader && p.frameHeader == f.frameHeader && p.dataStart == f.dataStart &&
         std::memcmp(other, first, f.frameHeader + 5) == 0 &&
         std::memcmp(other + f.frameHeader + 7, first + f.frameHeader + 7, f.dataStart - f.frameHeader - 7) == 0;
}

// The joined JPEG's headers: the first strip's up to its scan, with the
// whole picture's height and a restart interval of a strip's MCUs.
std::vector<unsigned char> JoinedHeaders(const unsigned char* first, const JpegParts& f, const PixelBuffer& pixels,
                                         std::int32_t stripRows) {
  const std::size_t mcusPerRow = (static_cast<std::size_t>(pixels.width) + 15) / 16;
  const std::size_t interval = mcusPerRow * static_cast<std::size_t>(stripRows / 16);
  std::vector<unsigned char> headers(first, first + f.scanHeader);
  headers[f.frameHeader + 5] = static_cast<unsigned char>(pixels.height >> 8);
  headers[f.frameHeader + 6] = static_cast<unsigned char>(pixels.height);
  headers.insert(headers.end(), {0xff, 0xdd, 0, 4, static_cast<unsigned char>(interval >> 8),
                                 static_cast<unsigned char>(interval)});
  return headers;
}

// The restart marker before strip i (i >= 1), and the end of the image.
unsigned char RestartMarker(std::size_t i) { return static_cast<unsigned char>(0xd0 + (i - 1) % 8); }
constexpr unsigned char kEndOfImage[2] = {0xff, 0xd9};

// One baseline JPEG made of strips encoded apart, joined with restart
// markers (the restart interval is a strip's MCUs, and each strip's DC
// prediction starts from zero as a restart's does): a decoder sees the very
// coefficients, and so the very pixels, of one encoding of the whole. The
// strips' bytes are not copied: the JPEG is their parts and the joints
// between them. Each strip is joined once it and every strip before it are
// encoded, through the in-order line, and its parts go to the sink (if any)
// at once, while the other strips are still being encoded.
class StripJoiner {
 public:
  StripJoiner(std::vector<Encoded>& strips, const PixelBuffer& pixels, std::int32_t stripRows, JpegSink* sink)
      : strips_(strips), pixels_(pixels), stripRows_(stripRows), sink_(sink) {}

  // Strip i is encoded: the strips ready by now are joined, by one thread
  // at a time; the others go on encoding.
  void Finished(std::size_t i) {
    line_.Finished(i, i, [&](std::uint64_t, std::size_t k) {
      if (joined_ == k && Join(k)) ++joined_;
    });
  }

  // The JPEG, once every strip is finished; none when a strip's tables
  // differ from the first's (the sink then had only the strips before it).
  EncodedBytes Result() {
    line_.WaitIdle();
    if (joined_ != strips_.size()) return nullptr;
    joints_.insert(joints_.end(), std::begin(kEndOfImage), std::end(kEndOfImage));
    pieces_.emplace_back(joints_.data() + joints_.size() - 2, 2);
    Give(std::span(pieces_).last(1));
    std::vector<EncodedJpeg::Storage> storage;
    for (Encoded& strip : strips_) storage.push_back({std::move(strip.storage), strip.words});
    // The parts point into `joints_`' heap block, which moving keeps in place.
    return std::make_shared<const EncodedJpeg>(std::move(storage), std::move(joints_), std::move(pieces_));
  }

 private:
  bool Join(std::size_t k) {
    const Encoded& strip = strips_[k];
    const auto p = PartsOf(strip.Bytes(), strip.size);
    if (!p) return false;
    const std::size_t from = pieces_.size();
    if (k == 0) {
      first_ = *p;
      joints_ = JoinedHeaders(strip.Bytes(), first_, pixels_, stripRows_);
      joints_.reserve(joints_.size() + 2 * strips_.size());  // every joint: the parts' pointers stay valid
      pieces_.emplace_back(joints_.data(), joints_.size());  // headers and the restart interval
      pieces_.emplace_back(strip.Bytes() + p->scanHeader, p->dataEnd - p->scanHeader);
    } else {
      if (!SameTables(strips_[0].Bytes(), first_, strip.Bytes(), *p)) return false;
      joints_.insert(joints_.end(), {0xff, RestartMarker(k)});
      pieces_.emplace_back(joints_.data() + joints_.size() - 2, 2);
      pieces_.emplace_back(strip.Bytes() + p->dataStart, p->dataEnd - p->dataStart);
    }
    Give(std::span(pieces_).subspan(from));
    return true;
  }
  void Give(std::span<const EncodedJpeg::Part> parts) {
    if (sink_) sink_->Part(parts);
  }

  std::vector<Encoded>& strips_;
  const PixelBuffer& pixels_;
  const std::int32_t stripRows_;
  JpegSink* const sink_;
  InOrder<std::size_t> line_;
  std::size_t joined_ = 0;  // strips joined, in order; taken by one thread at a time
  JpegParts first_;
  std::vector<unsigned char> joints_;
  std::vector<EncodedJpeg::Part> pieces_;
};

}  // namespace

EncodedBytes EncodeJPEG(const PixelBuffer& pixels, JpegSink* sink) {
  // Strips of whole MCU rows, as many as there are workers, if each is big
  // enough to pay and the restart interval fits its 16 bits.
  const std::size_t workers = task_pool::Workers();
  const std::int32_t mcuRows = (pixels.height + 15) / 16;
  std::int32_t stripRows = 16 * ((mcuRows + static_cast<std::int32_t>(workers) - 1) / static_cast<std::int32_t>(workers));
  stripRows = std::max(stripRows, kMinStripRows);
  const std::size_t mcusPerRow = (static_cast<std::size_t>(pixels.width) + 15) / 16;
  while (stripRows > 16 && mcusPerRow * static_cast<std::size_t>(stripRows / 16) > 65535) stripRows -= 16;
  const std::int32_t count = (pixels.height + stripRows - 1) / stripRows;
  if (count > 1 && mcusPerRow * static_cast<std::size_t>(stripRows / 16) <= 65535) {
    // Pixels made on demand (a blend) are made first, side by side, so that
    // no strip waits on a worker for another strip to make them.
    if (pixels.Layout() == PixelLayout::kYuv420) pixels.Plane(0);
    else pixels.Row(0);
    std::vector<Encoded> strips(static_cast<std::size_t>(count));
    StripJoiner joiner(strips, pixels, stripRows, sink);
    std::exception_ptr failure;
    std::mutex failureMutex;
    task_pool::ParallelFor(strips.size(), [&](std::size_t i) {
      const std::int32_t top = static_cast<std::int32_t>(i) * stripRows;
      try {
        strips[i] = EncodeRows(pixels, top, std::min(stripRows, pixels.height - top));
        joiner.Finished(i);
      } catch (...) {
        std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
    });
    EncodedBytes joined = failure ? nullptr : joiner.Result();
    for (Encoded& strip : strips) ReturnPixelStorage(std::move(strip.storage), strip.words);  // what was not kept
    if (failure) std::rethrow_exception(failure);
    if (joined) return joined;
  }
  Encoded whole = EncodeRows(pixels, 0, pixels.height);
  std::vector<EncodedJpeg::Storage> storage;
  const EncodedJpeg::Part bytes(whole.Bytes(), whole.size);
  storage.push_back({std::move(whole.storage), whole.words});
  EncodedBytes encoded = std::make_shared<const EncodedJpeg>(std::move(storage), std::vector<unsigned char>{},
                                                            std::vector<EncodedJpeg::Part>{bytes});
  if (sink) {
    sink->Restart();  // the strips given before, if any, are void
    sink->Part(encoded->Parts());
  }
  return encoded;
}
