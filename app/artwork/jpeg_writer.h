#pragma once

#include "app/artwork/rgb_picture.h"

#include <cstddef>
#include <vector>

// The picture as a baseline JPEG file (JFIF, 4:2:0). Raises std::runtime_error naming what the
// encoder refused.
std::vector<std::byte> EncodeJpeg(const RgbPicture& picture, int quality = 92);
