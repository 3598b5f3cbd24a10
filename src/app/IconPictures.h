#pragma once

#include <array>
#include <cstddef>

// The application icon's pictures, compiled in (made at build time from icons/quorvel-*.png): each
// square picture's side, its bytes per line, its QImage::Format, and its pixels as qCompress packs
// them. Smallest first.
struct IconPicture {
    int side;
    int bytesPerLine;
    int format;
    const unsigned char* packed;
    std::size_t packedSize;
};

inline constexpr std::size_t kIconPictureCount = 6;
extern const std::array<IconPicture, kIconPictureCount> kIconPictures;
