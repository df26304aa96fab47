/*
 * Implements FolderItem on POSIX stat and a sorted directory listing, with the platform's write
 * pool in between: reads of a path, folder or movie wait for the pending JPEG writes that could
 * change what they see, and SaveAsJPEG hands its picture to the pool. Count reads a folder's
 * listing and caches it with the folder's mtime, reading again when the mtime changes or the last
 * read was not trusted. Entries made from a listing share it, and OpenAsPicture uses it to start
 * decoding the next photos early. Free functions make items from paths and find the Resources
 * folder.
 */
#include "files/folder_item.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "files/picture_files.h"
#include "files/write_pool.h"
#include "filesystem/listing.h"
#include "filesystem/paths.h"
#include "runtime/class_entries.h"
#include "runtime/runtime.h"
#include "runtime/values.h"

namespace {

std::string Normalised(const std::string& path) {
  std::filesystem::path p(path);
  // A relative path is taken from the current folder at the time of the call.
  if (p.is_relative()) p = std::filesystem::current_path() / p;
  std::string text = p.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text.empty() ? "/" : text;
}

}  // namespace

struct FolderItem::Listing {
  std::vector<std::string> names;
  // Indices into names, ascending because they are appended in listing order.
  std::vector<std::size_t> photoPlaces;  // where the photos' names are
  std::string folder;
  std::int64_t mtime = 0;
  // An untrusted listing is read again on the next Count even when the mtime is unchanged.
  bool trusted = false;
};

bool NamesJpeg(const std::string& text) { return InStr(0, text, ".jpg") > 0; }

FolderItem::FolderItem(std::string path) : path_(std::move(path)) {}

const ClassTable* FolderItem::StaticClass() {
  using T = FolderItem;
  // The runtime's factory makes an item for the root "/".
  static const ClassTable* table = RuntimeNewClass({
      .name = "FolderItem",
      .properties = {ReadOnlyProperty("Name", "s", &T::Name), ReadOnlyProperty("AbsolutePath", "s", &T::AbsolutePath),
                     ReadOnlyProperty("Exists", "b", &T::Exists), ReadOnlyProperty("Directory", "b", &T::Directory),
                     ReadOnlyProperty("Count", "i4", &T::Count)},
      .factory = [] { return static_cast<Object*>(new FolderItem("/")); },
  });
  return table;
}

std::string FolderItem::Name() { return NameOfPath(path_); }

std::string FolderItem::AbsolutePath() {
  // The root already is "/" and gets no second slash.
  if (path_ == "/") return "/";
  return Directory() ? path_ + "/" : path_;
}

bool FolderItem::Exists() {
  // A file still queued in the write pool is waited for, so it is seen once written.
  write_pool::WaitForPath(path_);
  struct stat st{};
  return stat(path_.c_str(), &st) == 0;
}

bool FolderItem::Directory() {
  struct stat st{};
  return stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int32_t FolderItem::Count() {
  // Pending writes into this folder finish first, so the listing and its mtime include them.
  write_pool::WaitForFolder(path_);
  struct stat st{};
  if (stat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    // A path that is no folder drops the cached listing, so a folder made there later is read
    // afresh.
    listing_.reset();
    return 0;
  }
  const std::int64_t mtime = Nanoseconds(st.st_mtim);
  if (!listing_ || !listing_->trusted || listing_->mtime != mtime) {
    auto fresh = std::make_shared<Listing>();
    fresh->folder = path_;
    // readAt is taken before the read, and SettledWhenRead weighs it against the mtime to set
    // trusted.
    const std::int64_t readAt = NowNanoseconds();
    fresh->names = ReadSortedListing(path_);
    for (std::size_t i = 0; i < fresh->names.size(); ++i)
      if (NamesJpeg(fresh->names[i])) fresh->photoPlaces.push_back(i);
    fresh->mtime = mtime;
    fresh->trusted = SettledWhenRead(mtime, readAt);
    // Entries made from the old listing keep it alive through their within_ until they go.
    listing_ = std::move(fresh);
  }
  const std::size_t n = listing_->names.size();
  // The size is clamped to the largest int32_t, 2147483647.
  return n > 0x7fffffff ? 0x7fffffff : static_cast<std::int32_t>(n);
}

Ref<FolderItem> FolderItem::Item(std::int32_t index) {
  // Count runs before EntryAt, so the index is checked against the same fresh listing that EntryAt
  // reads; an index below 1 returns before Count runs.
  if (index < 1 || index > Count()) return nullptr;
  return EntryAt(static_cast<std::size_t>(index) - 1);
}

Ref<FolderItem> FolderItem::EntryAt(std::size_t place) const {
  // Requires listing_ to be set and place in range; Item and Photos call Count first to make it
  // so.
  Ref<FolderItem> item = New<FolderItem>(JoinedPath(path_, listing_->names[place]));
  item->within_ = listing_;
  item->place_ = place;
  return item;
}

std::vector<Ref<FolderItem>> FolderItem::Photos(std::int32_t first, std::int32_t count) {
  std::vector<Ref<FolderItem>> photos;
  // Example: first = 2 and count = 3 with five photos give photos 2, 3 and 4; a first past the
  // last photo, or count 0, gives none.
  if (Count() == 0 || first < 1) return photos;
  const std::vector<std::size_t>& places = listing_->photoPlaces;
  for (std::size_t photo = static_cast<std::size_t>(first) - 1; photo < places.size() && count > 0; ++photo, --count)
    photos.push_back(EntryAt(places[photo]));
  return photos;
}

Ref<FolderItem> FolderItem::Child(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return nullptr;
  return New<FolderItem>(JoinedPath(path_, name));
}

Ref<Picture> FolderItem::OpenAsPicture() {
  write_pool::WaitForPath(path_);
  // Cleared before the read, so a success leaves LastError empty.
  lastError_.clear();
  // The next photos of its folder are likely opened next (a run walks a
  // folder of photos): their decoding starts now, beside this one's, as far
  // ahead as memory allows.
  if (within_) {
    const std::vector<std::size_t>& photos = within_->photoPlaces;
    // upper_bound on the ascending photo places finds the first photo after this entry, which need
    // not be a photo itself.
    auto next = std::upper_bound(photos.begin(), photos.end(), place_);
    // At most four photos ahead are started per opening.
    for (int ahead = 0; ahead < 4 && next != photos.end(); ++ahead, ++next)
      DecodeAhead(JoinedPath(within_->folder, within_->names[*next]));
  }
  return OpenPictureFile(path_, lastError_);
}

void FolderItem::SaveAsJPEG(const Ref<Picture>& picture) {
  // An absent picture raises before anything is queued.
  if (!picture) RaiseNilObjectException("the picture to save as " + path_);
  // The workers encode and write it while the handler goes on; the
  // dispatch's end waits for them. Outside any handler there is no such
  // end: the save is done before it returns.
  write_pool::Submit(path_, *picture);
  if (RuntimeDispatchDepth() == 0) write_pool::WaitForPath(path_);
}

// A movie is read from, or made of, files that may still be being written.
Ref<EditableMovie> FolderItem::OpenEditableMovie() {
  write_pool::WaitForAll();
  return EditableMovie::Open(path_);
}
Ref<EditableMovie> FolderItem::CreateMovie() {
  write_pool::WaitForAll();
  return EditableMovie::Create(path_);
}

Ref<FolderItem> GetFolderItem(const std::string& path, std::int32_t) {
  if (path.empty()) return nullptr;
  return New<FolderItem>(Normalised(path));
}

Ref<FolderItem> Volume(std::int32_t index) {
  if (index != 0) return nullptr;
  return New<FolderItem>("/");
}

Ref<FolderItem> _GetApplicationBundleResources() {
  std::string exeFolder;
  // Without a QCoreApplication, the executable is found through the /proc/self/exe link, which
  // Linux provides.
  if (QCoreApplication::instance()) {
    exeFolder = QCoreApplication::applicationDirPath().toStdString();
  } else {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) exeFolder = exe.parent_path().string();
  }
  if (exeFolder.empty()) RaiseNilObjectException("the folder of the executable");
  Ref<FolderItem> folder = GetFolderItem(exeFolder);
  if (!folder || !folder->Directory()) RaiseNilObjectException("the folder of the executable");
  Ref<FolderItem> parent = GetFolderItem(FolderOfPath(folder->Path()));
  // The parent must differ from the folder, which rules out an executable in the root.
  if (!parent || parent->Path() == folder->Path() || !parent->Directory())
    RaiseNilObjectException("the parent of the executable's folder");
  // The build's bundle keeps Resources beside bin; an installed program
  // (P/bin/vindralo) finds its own in P/share/vindralo.
  Ref<FolderItem> bundled = parent->Child("Resources");
  // Example: with the executable in P/bin, P/Resources is tried first, then the installed path
  // under P/share; when neither is a folder, P/Resources is returned all the same.
  if (!bundled->Directory()) {
    Ref<FolderItem> installed = parent->Child("share")->Child("vindralo")->Child("Resources");
    if (installed->Directory()) return installed;
  }
  return bundled;
}
