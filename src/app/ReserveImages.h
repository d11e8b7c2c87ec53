#pragma once

#include <QIcon>

// The digits shown on the deferred checks page: images 0..8 are "1".."9",
// image 9 is "9+".
namespace ReserveImages {

// -1 (no image) for no deferred checks, else min(count - 1, 9).
int indexFor(int deferredChecks);
QIcon image(int index);

} // namespace ReserveImages
