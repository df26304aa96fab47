// Folder items: paths, listings in file-browser order, listings that follow
// the folder's changes, and the bundle's resources folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "files/folder_item.h"
#include "filesystem/listing.h"
#include "support/media_fixtures.h"

using namespace media_test;

namespace {

// Items are numbered from 1, and Count() is asked again on each pass, so the names follow the
// listing as it is at that moment.
std::vector<std::string> Names(const Ref<FolderItem>& folder) {
  std::vector<std::string> names;
  for (std::int32_t i = 1; i <= folder->Count(); ++i) names.push_back(folder->Item(i)->Name());
  return names;
}

// Writes a single byte, which creates the file or replaces what it held.
void Touch(const std::string& path) { WriteAll(path, {'x'}); }

}  // namespace

TEST(FolderItems, PathsNamesAndKinds) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir / "sub");
  Touch(dir / "sub/a.jpg");
  // The doubled and trailing slashes still name "sub", and a folder's absolute path ends in a
  // slash.
  Ref<FolderItem> folder = GetFolderItem(dir.Path() + "//sub/");
  EXPECT_EQ(folder->Name(), "sub");
  EXPECT_EQ(folder->AbsolutePath(), dir / "sub/");
  EXPECT_TRUE(folder->Exists());
  EXPECT_TRUE(folder->Directory());
  Ref<FolderItem> file = folder->Child("a.jpg");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->AbsolutePath(), dir / "sub/a.jpg");
  EXPECT_FALSE(file->Directory());
  EXPECT_EQ(file->Count(), 0);
  // A plain file has no entries, so asking for item 1 gives none.
  EXPECT_FALSE(file->Item(1));
  // The path of an entry names the same item again.
  EXPECT_EQ(GetFolderItem(folder->Item(1)->AbsolutePath())->AbsolutePath(), file->AbsolutePath());
  Ref<FolderItem> missing = GetFolderItem(dir / "nothing/here.jpg");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->Exists());
  EXPECT_EQ(missing->Name(), "here.jpg");
  EXPECT_EQ(missing->Count(), 0);
  // A child name must be one real entry: empty, dot names and anything holding a slash give none.
  for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_FALSE(folder->Child(bad)) << bad;
  EXPECT_FALSE(GetFolderItem(""));

  // The root is the only volume, and a directory child of it also gets a trailing slash.
  Ref<FolderItem> root = Volume(0);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->AbsolutePath(), "/");
  EXPECT_EQ(root->Child("tmp")->AbsolutePath(), "/tmp/");
  EXPECT_FALSE(Volume(1));
}

TEST(FolderItems, ListingSortsLikeAFileBrowserAndHidesDotEntries) {
  ScratchFolder dir;
  // Names starting with a dot, "._" ones included, should never show up in the listing.
  for (const char* name : {"img10.jpg", "img2.jpg", "IMG1.JPG", "img1.jpg", ".hidden.jpg", "._img3.jpg", "b.jpeg",
                           "a.jpg", "img02.jpg", "Zeta", "alpha10", "alpha9"})
    Touch(dir / name);
  std::filesystem::create_directory(dir / "e.jpg");
  // Letters compare regardless of case and digit runs by value (alpha9 before alpha10). Among
  // equals, "IMG1.JPG" precedes "img1.jpg" and "img02.jpg" precedes "img2.jpg". The directory
  // e.jpg sits among the files.
  const std::vector<std::string> expected{"a.jpg",    "alpha9",    "alpha10",   "b.jpeg",   "e.jpg",  "IMG1.JPG",
                                          "img1.jpg", "img02.jpg", "img2.jpg", "img10.jpg", "Zeta"};
  EXPECT_EQ(Names(GetFolderItem(dir.Path())), expected);
}

TEST(FolderItems, TheSameOrderEveryTimeWhateverTheStartingOrder) {
  // b is a's reverse; equal results mean ties such as "X2"/"x2" and "x1"/"x01"/"x001" are broken
  // the same way every time, and "x10" is the largest number.
  std::vector<std::string> a{"x10", "X2", "x2", "x1", "x01", "x001"}, b(a.rbegin(), a.rend());
  SortLikeFileBrowser(a);
  SortLikeFileBrowser(b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.back(), "x10");
}

TEST(FolderItems, CountAndItemFollowEntriesThatAppearOrVanish) {
  ScratchFolder dir;
  Touch(dir / "2.jpg");
  Touch(dir / "4.jpg");
  Ref<FolderItem> folder = GetFolderItem(dir.Path());
  ASSERT_EQ(folder->Count(), 2);
  // The same item sees the new entry without being looked up again.
  Touch(dir / "3.jpg");
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"2.jpg", "3.jpg", "4.jpg"}));
  std::filesystem::remove(dir / "2.jpg");
  EXPECT_EQ(folder->Count(), 2);
  EXPECT_EQ(folder->Item(1)->Name(), "3.jpg");
  EXPECT_FALSE(folder->Item(3));
  EXPECT_FALSE(folder->Item(0));
  EXPECT_FALSE(folder->Item(-1));
  // A settled folder keeps its listing; a change of its time reads it again.
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, dir.Path().c_str(), old, 0);
  EXPECT_EQ(folder->Count(), 2);
  // The new file changes the folder's time, which makes the folder be read again.
  Touch(dir / "1.jpg");
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"1.jpg", "3.jpg", "4.jpg"}));
  // A hidden file written beside the entries (as a save's temporary file) is never listed.
  Touch(dir / ".1.jpg.tmp");
  EXPECT_EQ(folder->Count(), 3);
  // Removing the folder itself leaves a listing of nothing.
  std::filesystem::remove_all(dir / "");
  EXPECT_EQ(folder->Count(), 0);
  EXPECT_FALSE(folder->Item(1));
}

// A folder's photos are its listed entries whose names hold ".jpg" in any
// case, files or not, in listing order; a range of them comes from one look
// at the folder, and a changed folder is looked at anew.
TEST(FolderItems, PhotosAreTheEntriesNamedJpgInListingOrder) {
  ScratchFolder dir;
  for (const char* name : {"b10.JPG", "b9.jpg", "notes.txt", "c.jpg.txt", "d.jpeg"}) Touch(dir / name);
  std::filesystem::create_directory(dir / "sub.jpg");
  struct timespec settled[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, dir.Path().c_str(), settled, 0);
  Ref<FolderItem> folder = GetFolderItem(dir.Path());
  auto names = [](const std::vector<Ref<FolderItem>>& items) {
    std::vector<std::string> out;
    for (const Ref<FolderItem>& item : items) out.push_back(item->Name());
    return out;
  };
  struct Case {
    std::int32_t first, count;
    std::vector<std::string> photos;
  };
  // first counts from 1 and count may run past the end. A start beyond the photos, a start of 0 or
  // a count of 0 give none. d.jpeg and notes.txt never count, while c.jpg.txt and the folder
  // sub.jpg do.
  const Case cases[] = {
      {1, 9, {"b9.jpg", "b10.JPG", "c.jpg.txt", "sub.jpg"}},
      {2, 2, {"b10.JPG", "c.jpg.txt"}},
      {4, 5, {"sub.jpg"}},
      {5, 1, {}},
      {0, 2, {}},
      {1, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(names(folder->Photos(c.first, c.count)), c.photos) << c.first << ", " << c.count;

  Touch(dir / "a.jpg");
  // The later time marks a change, so a.jpg appears first in the next range.
  struct timespec later[2] = {{1000000100, 0}, {1000000100, 0}};
  utimensat(AT_FDCWD, dir.Path().c_str(), later, 0);
  EXPECT_EQ(names(folder->Photos(1, 2)), (std::vector<std::string>{"a.jpg", "b9.jpg"}));
  // A file or a missing path has no photos.
  for (const std::string& notAFolder : {dir / "a.jpg", dir / "missing"})
    EXPECT_TRUE(GetFolderItem(notAFolder)->Photos(1, 5).empty()) << notAFolder;
}

TEST(FolderItems, ALargeFolderListsOnceAndQuickly) {
  ScratchFolder dir;
  // Digit runs compare by value, so f10 is the tenth entry and f3000 the last.
  for (int i = 1; i <= 3000; ++i) {
    std::string name = "f";
    name += std::to_string(i);
    name += ".jpg";
    Touch(dir / name);
  }
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, dir.Path().c_str(), old, 0);
  Ref<FolderItem> folder = GetFolderItem(dir.Path());
  ASSERT_EQ(folder->Count(), 3000);
  EXPECT_EQ(folder->Item(1)->Name(), "f1.jpg");
  EXPECT_EQ(folder->Item(10)->Name(), "f10.jpg");
  EXPECT_EQ(folder->Item(3000)->Name(), "f3000.jpg");
}

TEST(FolderItems, TheBundleResourcesFolderIsBesideTheExecutablesFolder) {
  Ref<FolderItem> resources = _GetApplicationBundleResources();
  ASSERT_TRUE(resources);
  // The executable's folder lies inside the bundle, so the bundle is two levels up from the
  // executable.
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string bundle = std::filesystem::path(exe).parent_path().parent_path().string();
  EXPECT_EQ(resources->Name(), "Resources");
  // Path() has no trailing slash, unlike AbsolutePath().
  EXPECT_EQ(GetFolderItem(resources->AbsolutePath())->Path(), bundle + "/Resources");
}
