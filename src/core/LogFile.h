#pragma once

#include <QFile>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace lumetra {

class Clock;

// Every diagnostic line also goes to a file in the agent's data folder, with its time, so an
// employee whose day went wrong has something to send to support. The terminal keeps getting
// each line as before; the file holds only what the terminal shows, so the rules that keep
// secrets out of log lines keep them out of it too. The file rolls over by size: the newest
// lines in "lumetra-agent.log", older ones in ".1" … ".<kept>".
class LogFile final {
public:
    static constexpr qint64 kMaxBytes = 2 * 1024 * 1024;
    static constexpr int kKeptFiles = 3;

    // Starts writing to folder/lumetra-agent.log (folder 0700, files 0600). False, with one
    // line on the terminal, when the file cannot be opened: the agent runs on without it.
    static bool install(const QString& folder, Clock& clock, qint64 maxBytes = kMaxBytes,
                        int keptFiles = kKeptFiles);
    // Stops writing and gives the terminal its handler back.
    static void uninstall();

    static QString fileName() { return QStringLiteral("lumetra-agent.log"); }

private:
    LogFile(QString path, Clock& clock, qint64 maxBytes, int keptFiles);
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void write(const QString& line);
    bool open();
    void rollOver();

    QString m_path;
    Clock& m_clock;
    qint64 m_maxBytes;
    int m_keptFiles;
    QMutex m_mutex;
    QFile m_file;
};

} // namespace lumetra
