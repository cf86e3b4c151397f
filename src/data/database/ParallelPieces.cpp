#include "ParallelPieces.h"

#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <memory>

namespace lumetra {

namespace {

// Shared with the helpers, which may start after the caller has returned.
class Pieces final {
public:
    Pieces(qsizetype count, std::function<bool(qsizetype)> work)
        : m_count(count)
        , m_work(std::move(work))
        , m_last(count - 1) {}

    void takeAll() {
        for (;;) {
            const qsizetype i = m_next.fetch_add(1);
            if (i >= m_count) {
                return;
            }
            if (i <= m_last.load() && !m_work(i)) {
                qsizetype last = m_last.load();
                while (i < last && !m_last.compare_exchange_weak(last, i)) {
                }
            }
            QMutexLocker lock(&m_mutex);
            if (++m_finished == m_count) {
                m_allFinished.wakeAll();
            }
        }
    }

    void waitForAll() {
        QMutexLocker lock(&m_mutex);
        while (m_finished < m_count) {
            m_allFinished.wait(&m_mutex);
        }
    }

private:
    const qsizetype m_count;
    const std::function<bool(qsizetype)> m_work;
    std::atomic<qsizetype> m_next{0};
    std::atomic<qsizetype> m_last; // no index above it needs running
    QMutex m_mutex;
    QWaitCondition m_allFinished;
    qsizetype m_finished = 0;
};

} // namespace

void runPieces(qsizetype count, std::function<bool(qsizetype)> work) {
    if (count <= 0) {
        return;
    }
    auto pieces = std::make_shared<Pieces>(count, std::move(work));
    const int helpers =
        static_cast<int>(std::min<qsizetype>(count, QThread::idealThreadCount())) - 1;
    for (int i = 0; i < helpers; ++i) {
        if (!QThreadPool::globalInstance()->tryStart([pieces] { pieces->takeAll(); })) {
            break;
        }
    }
    pieces->takeAll();
    pieces->waitForAll();
}

} // namespace lumetra
