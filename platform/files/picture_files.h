#pragma once
// Private to the platform: pictures read from files, decoded ahead of
// their opening and kept for the next opening.
#include <string>

#include "media/picture.h"

// The file as a picture; none when it does not read as one, and then
// `whyNot` says why (the system's or the decoder's reason). Only regular
// files are read, never blocking and never more than a picture could need.
Ref<Picture> OpenPictureFile(const std::string& path, std::string& whyNot);
// Starts decoding the file on the platform's workers, so that opening it
// soon finds its pixels made (or waits for them). Does nothing outside a
// handler, and for a file that cannot be opened as a picture, is already
// decoded, or still changes.
void DecodeAhead(const std::string& path);
// Forgets the file's decoding (it is being written anew).
void ForgetDecodedFile(const std::string& path);
