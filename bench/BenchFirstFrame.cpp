// Prints the time from starting the agent to the first painted frame of its splash screen,
// with a local store of 10 000 sessions. The agent reports that frame with the log line
// "[Splash] First frame painted"; the clock runs from just before the process is started, so
// loading the program, opening the store and building the window all count. Each start gets
// the same store in a private data folder and is ended with SIGTERM once it has painted.
// Needs a display (scripts/with-test-session.sh gives a private one); the agent may come from
// any build, the launcher's own build does not matter:
//   scripts/with-test-session.sh build/asan/bench/bench_first_frame
//       build/demo/src/app/lumetra-agent [--sessions N] [--starts N]
#include "app/AppIdentity.h"
#include "data/database/BoxFile.h"
#include "data/database/BoxReader.h"
#include "data/database/CodecRegistry.h"
#include "data/database/Frame.h"
#include "data/database/LocalDatabase.h"
#include "data/database/daos/RetentionPolicy.h"
#include "data/database/models/EmpSessionModel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lumetra;

namespace {

constexpr auto kFirstFrame = "[Splash] First frame painted";
constexpr int kFramesPerAppend = 1000;
constexpr int kGiveUpMs = 30'000;

// Closed, synchronised sessions of the last weeks, all young enough to survive the purge at
// every start, so each start opens the same store.
void writeSessions(const QString& folder, int count) {
    const QString name = QString::fromLatin1(LocalDatabase::kSessionsBox);
    CodecRegistry codecs;
    CodecRegistry::registerAgentCodecs(codecs);
    const RecordCodec& codec = *codecs.find(EmpSessionModel::kTypeId);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 oldest = now - RetentionPolicy::kRetentionMs / 2;
    const qint64 step = (now - oldest) / count;
    static const QString types[] = {QStringLiteral("WORK"), QStringLiteral("BREAK"),
                                    QStringLiteral("IDLE")};
    BoxReader::Loaded loaded;
    auto file = BoxFile::open(folder, name, codecs, EmpSessionModel::kTypeId, loaded);
    QByteArray frames;
    for (int n = 0; n < count; ++n) {
        const qint64 start = oldest + n * step;
        EmpSessionModel session(start, QStringLiteral("1001"), QStringLiteral("302"), types[n % 3],
                                start, QStringLiteral("4201"), start);
        session.durationSeconds = 60 + n % 1200;
        session.endTimeMs = start + session.durationSeconds * 1000;
        session.syncToServer = 1;
        session.serverSessionId = QString::number(100000 + n);
        frames += Frame::encodeValue(quint32(n), codec, session);
        if ((n + 1) % kFramesPerAppend == 0 || n + 1 == count) {
            file->append(frames);
            frames.clear();
        }
    }
    file->close();
}

// Milliseconds until the agent logged its first frame; negative when it never did.
double timeOneStart(const QString& agent, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(agent, {});
    QByteArray output;
    double ms = -1;
    while (ms < 0 && clock.elapsed() < kGiveUpMs && process.state() != QProcess::NotRunning) {
        if (process.waitForReadyRead(100)) {
            output += process.readAll();
            if (output.contains(kFirstFrame)) {
                ms = double(clock.nsecsElapsed()) / 1e6;
            }
        }
    }
    process.terminate();
    if (!process.waitForFinished(15'000)) {
        process.kill();
        process.waitForFinished();
    }
    if (ms < 0) {
        std::fprintf(stderr, "no first frame; the agent said:\n%s\n", output.constData());
    }
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("agent"), QStringLiteral("The agent to start."));
    const QCommandLineOption sessionsOption(QStringLiteral("sessions"),
                                            QStringLiteral("Sessions in the store."),
                                            QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption startsOption(QStringLiteral("starts"),
                                          QStringLiteral("Timed starts, after one untimed."),
                                          QStringLiteral("n"), QStringLiteral("7"));
    parser.addOptions({sessionsOption, startsOption});
    parser.process(app);
    const int sessions = parser.value(sessionsOption).toInt();
    const int starts = parser.value(startsOption).toInt();
    if (parser.positionalArguments().size() != 1 || sessions <= 0 || starts <= 0) {
        parser.showHelp(2);
    }
    const QString agent = parser.positionalArguments().first();

    // The agent's data folder under a private XDG_DATA_HOME, found as the agent finds it.
    QTemporaryDir home;
    const QString store =
        home.filePath(QStringLiteral("data/%1/%2")
                          .arg(AppIdentity::organizationName(), AppIdentity::applicationName()));
    if (!QDir().mkpath(store) ||
        !QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(store));
        return 1;
    }
    QElapsedTimer built;
    built.start();
    writeSessions(store, sessions);
    std::printf("bench_first_frame: %d sessions (%.1f MB) written in %.0f ms\n", sessions,
                double(QFileInfo(QDir(store).filePath(BoxFile::dataFileName(
                                     QString::fromLatin1(LocalDatabase::kSessionsBox))))
                           .size()) /
                    (1024.0 * 1024.0),
                double(built.elapsed()));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));

    const double first = timeOneStart(agent, environment);
    if (first < 0) {
        return 1;
    }
    std::vector<double> ms;
    for (int i = 0; i < starts; ++i) {
        const double one = timeOneStart(agent, environment);
        if (one < 0) {
            return 1;
        }
        ms.push_back(one);
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("first start (untimed warm-up): %.0f ms\n", first);
    std::printf("starts, ms:");
    for (double one : ms) {
        std::printf(" %.0f", one);
    }
    std::printf("\nprocess start to first splash frame: median %.0f ms, min %.0f, max %.0f "
                "(goal: under 500 ms)\n",
                sorted[sorted.size() / 2], sorted.front(), sorted.back());
    return 0;
}
