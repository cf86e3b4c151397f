// Figures for the foreground-window poll on the event loop: getActiveWindow() alone (with
// _NET_WM_PID and through the X-Resource client ids) and the tracker's whole poll() while the
// same application stays in front, against one bare X round trip measured in the same run.
// Prints figures; it checks nothing beyond its own sanity.
//
// Usage (an X server is needed; openbox is started when found):
//   scripts/with-test-session.sh build/release/bench/bench_window_poll [--polls N]

#include "core/SystemClock.h"
#include "data/database/LocalDatabase.h"
#include "platform/linux/ActiveWindowServiceX11.h"
#include "services/reporting/WindowLogUploader.h"
#include "services/window_tracking/WindowTrackingService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

using namespace lumetra;

namespace {

using Steady = std::chrono::steady_clock;

double usSince(Steady::time_point t0) {
    return std::chrono::duration<double, std::micro>(Steady::now() - t0).count();
}

struct Figures {
    double median = 0;
    double p99 = 0;
};

Figures summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, size_t(q * double(samples.size())))];
    };
    return {at(0.5), at(0.99)};
}

template <class Fn>
Figures measure(int count, Fn&& once) {
    for (int i = 0; i < 50; ++i) {
        once();
    }
    std::vector<double> samples;
    samples.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const auto t0 = Steady::now();
        once();
        samples.push_back(usSince(t0));
        QCoreApplication::processEvents(); // store writes finish off the clock
    }
    return summarise(std::move(samples));
}

// The bench's own windows and a bare connection for the reference round trip.
class Desk {
public:
    Desk()
        : m_c(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~Desk() { xcb_disconnect(m_c); }
    Q_DISABLE_COPY_MOVE(Desk)

    bool ok() const { return xcb_connection_has_error(m_c) == 0; }
    xcb_window_t root() const { return m_root; }
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    }
    bool hasProperty(xcb_window_t w, const char* name) {
        auto* r = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
        const bool present = r && r->type != XCB_NONE;
        std::free(r);
        return present;
    }
    void roundTrip() {
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    xcb_window_t window(const char* title, bool withPid) {
        const xcb_window_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"),
                            atom("UTF8_STRING"), 8, uint32_t(std::strlen(title)), title);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            12, "bench\0Bench\0");
        if (withPid) {
            const uint32_t pid = uint32_t(getpid());
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"),
                                XCB_ATOM_CARDINAL, 32, 1, &pid);
        }
        xcb_map_window(m_c, w);
        roundTrip();
        return w;
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_root = XCB_NONE;
};

bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

bool waitFor(const std::function<bool()>& condition, int ms) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

// Managed by openbox and in front.
bool bringToFront(Desk& desk, xcb_window_t w, bool managed) {
    const QString id = QString::number(w);
    if (managed && !waitFor([&] { return desk.hasProperty(w, "WM_STATE"); }, 3000)) {
        xdotool({QStringLiteral("windowunmap"), QStringLiteral("--sync"), id});
        xdotool({QStringLiteral("windowmap"), id});
        if (!waitFor([&] { return desk.hasProperty(w, "WM_STATE"); }, 3000)) {
            return false;
        }
    }
    return managed ? xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id})
                   : xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
}

QCoro::Task<void> flagWhenDone(QCoro::Task<void> task, bool& done) {
    co_await std::move(task);
    done = true;
}

void print(const char* what, Figures f, double reference) {
    std::printf("%-46s median %8.1f us   p99 %8.1f us   (%5.1f x round trip)\n", what, f.median,
                f.p99, f.median / reference);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("polls"), QStringLiteral("Samples per figure."),
                      QStringLiteral("N"), QStringLiteral("2000")});
    parser.process(app);
    const int polls = std::max(100, parser.value(QStringLiteral("polls")).toInt());

    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_window_poll: needs an X server (DISPLAY)\n");
        return 1;
    }
    QStandardPaths::setTestModeEnabled(true);
    Desk desk;
    if (!desk.ok()) {
        std::fprintf(stderr, "bench_window_poll: cannot reach the X server\n");
        return 1;
    }
    QProcess wm;
    wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    const bool haveWm =
        wm.waitForStarted(5000) &&
        waitFor([&] { return desk.hasProperty(desk.root(), "_NET_SUPPORTING_WM_CHECK"); }, 10000);
    std::printf("window manager: %s\n",
                haveWm ? "openbox (_NET_ACTIVE_WINDOW)" : "none (input focus)");

    ActiveWindowServiceX11 source;
    const xcb_window_t withPid = desk.window("bench: with _NET_WM_PID", true);
    const xcb_window_t withoutPid = desk.window("bench: X-Resource only", false);

    const Figures roundTrip = measure(polls, [&] { desk.roundTrip(); });
    std::printf("%-46s median %8.1f us   p99 %8.1f us\n", "one X round trip (GetInputFocus)",
                roundTrip.median, roundTrip.p99);

    if (!bringToFront(desk, withPid, haveWm)) {
        std::fprintf(stderr, "bench_window_poll: could not bring the window to front\n");
        return 1;
    }
    const auto first = source.readActiveWindow();
    if (!first || first->processId() != quint32(getpid())) {
        std::fprintf(stderr, "bench_window_poll: the source does not see the bench's window\n");
        return 1;
    }
    print("getActiveWindow, _NET_WM_PID", measure(polls, [&] { source.readActiveWindow(); }),
          roundTrip.median);

    // The tracker's poll while the same application stays: read, extend, save not awaited.
    {
        QTemporaryDir dir;
        SystemClock clock;
        LocalDatabase database(dir.filePath(QStringLiteral("store")), clock);
        bool opened = false;
        auto openTask = flagWhenDone(database.initialize(), opened);
        waitFor(
            [&] {
                QCoreApplication::processEvents();
                return opened;
            },
            10000);
        // Nothing to send to: the bench times the polls and the store writes.
        WindowLogUploader uploader(
            database, [] { return nullptr; },
            [] { return std::optional<QString>(QStringLiteral("1001")); });
        WindowTrackingService tracker(database, clock, uploader,
                                      std::make_unique<ActiveWindowServiceX11>());
        tracker.start(QStringLiteral("1001"), std::optional<quint32>());
        auto firstPoll = tracker.poll(); // opens the record
        waitFor(
            [&] {
                QCoreApplication::processEvents();
                return !tracker.isPolling();
            },
            10000);
        int unfinished = 0;
        const Figures poll = measure(polls, [&] {
            auto task = tracker.poll();
            unfinished += task.isReady() ? 0 : 1;
        });
        print("poll(), same application", poll, roundTrip.median);
        if (unfinished > 0) {
            std::printf("  (%d polls did not finish within the call)\n", unfinished);
        }
        auto stopTask = tracker.stop();
        waitFor(
            [&] {
                QCoreApplication::processEvents();
                return stopTask.isReady();
            },
            10000);
        bool closed = false;
        auto closeTask = flagWhenDone(database.close(), closed);
        waitFor(
            [&] {
                QCoreApplication::processEvents();
                return closed;
            },
            10000);
    }

    if (!bringToFront(desk, withoutPid, haveWm)) {
        std::fprintf(stderr, "bench_window_poll: could not bring the second window to front\n");
        return 1;
    }
    print("getActiveWindow, X-Resource client id",
          measure(polls, [&] { source.readActiveWindow(); }), roundTrip.median);

    wm.terminate();
    wm.waitForFinished(5000);
    return 0;
}
