#pragma once
// Private to the platform: pictures as Qt images.
#include <QImage>

#include "media/picture.h"

// Wraps the picture's pixels without a copy. For reading only, and only
// while the picture is alive and unchanged (an empty picture gives a null image).
QImage PictureAsQImage(const Picture& picture);
// A new picture with the image's pixels converted to Format_RGB32 (none for
// a null image).
Ref<Picture> PictureFromQImage(const QImage& image);
// The pixels fitted into width x height, as RGB32, made when first read: a
// picture made another size as the cross-fade (image1 at image2's size) and
// a movie (a picture at the track's size) both need it, scaled smoothly to
// fit inside, keeping its shape, centred on black. The pixels themselves
// when they are that size already.
PixelSnapshot FittedOnBlack(const PixelSnapshot& from, std::int32_t width, std::int32_t height);
// Draws a clipped placement of the picture with a painter (smooth when scaled).
class QPainter;
void PaintPlacement(QPainter& painter, const Picture& source, const Graphics::Placement& placement);
