#pragma once

namespace lumetra {

// One printed line per diagnostic, exactly as worded, so tests and support can match lines.
void installPlainLogPattern();

} // namespace lumetra
