#pragma once

#include <QtGlobal>
#include <functional>

namespace lumetra {

// Runs work(i) for every i below count, on the calling thread and on whichever threads of the
// global pool are idle right now. Each index is taken by the thread that runs it, so the
// caller only ever waits for work already under way: a helper that starts late finds none
// left, and a busy pool (every box opening at once) costs nothing but the parallelism.
// work(i) returns false to say that no index above i needs running; it must not throw.
void runPieces(qsizetype count, std::function<bool(qsizetype)> work);

} // namespace lumetra
