#include "WideCrc.h"

#include <libdeflate.h>

namespace lumetra::Frame {

// Where ISA-L is not built (its assembler sources), libdeflate's folding serves long runs too.
quint32 wideCrc32(quint32 crc, const unsigned char* data, std::size_t size) {
    return libdeflate_crc32(crc, data, size);
}

} // namespace lumetra::Frame
