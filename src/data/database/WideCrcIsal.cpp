#include "WideCrc.h"

#include <isa-l/crc.h>

namespace lumetra::Frame {

// A box of screenshots runs to gigabytes, where ISA-L's wide folding goes several times faster
// than libdeflate's.
quint32 wideCrc32(quint32 crc, const unsigned char* data, std::size_t size) {
    return crc32_gzip_refl(crc, data, size);
}

} // namespace lumetra::Frame
