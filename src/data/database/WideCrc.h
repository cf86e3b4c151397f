#pragma once

#include <QtGlobal>
#include <cstddef>

namespace lumetra::Frame {

// zlib's CRC-32 of a long run of bytes, continuing from crc, by the fastest code the build has.
quint32 wideCrc32(quint32 crc, const unsigned char* data, std::size_t size);

} // namespace lumetra::Frame
