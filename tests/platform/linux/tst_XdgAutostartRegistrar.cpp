#include "platform/linux/XdgAutostartRegistrar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using lumetra::XdgAutostartRegistrar;

class XdgAutostartRegistrarTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void quotesExecLine_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        // The expected values are the raw file text: string escapes applied over the quoting.
        QTest::newRow("plain") << QStringLiteral("/opt/lumetra/lumetra-agent")
                               << QStringLiteral("/opt/lumetra/lumetra-agent");
        QTest::newRow("spaces") << QStringLiteral("/home/ann/Lumetra Agent/lumetra agent")
                                << QStringLiteral("\"/home/ann/Lumetra Agent/lumetra agent\"");
        QTest::newRow("dollar") << QStringLiteral("/opt/a$b/agent")
                                << QStringLiteral("\"/opt/a\\\\$b/agent\"");
        QTest::newRow("backslash") << QStringLiteral("/opt/we\\ird/agent")
                                   << QStringLiteral("\"/opt/we\\\\\\\\ird/agent\"");
        QTest::newRow("double quote") << QStringLiteral("/opt/say \"hi\"/agent")
                                      << QStringLiteral("\"/opt/say \\\\\"hi\\\\\"/agent\"");
        QTest::newRow("backtick") << QStringLiteral("/opt/`x`/agent")
                                  << QStringLiteral("\"/opt/\\\\`x\\\\`/agent\"");
        QTest::newRow("single quote")
            << QStringLiteral("/home/o'neil/agent") << QStringLiteral("\"/home/o'neil/agent\"");
        QTest::newRow("percent") << QStringLiteral("/opt/100%/agent")
                                 << QStringLiteral("/opt/100%%/agent");
        QTest::newRow("percent and space")
            << QStringLiteral("/opt/100 %/agent") << QStringLiteral("\"/opt/100 %%/agent\"");
    }
    void quotesExecLine() {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostartRegistrar::execLine(path), exec);
    }

    void writesEntryNamedForTheApp() {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("config/autostart"));
        XdgAutostartRegistrar registrar(folder);
        registrar.configure(QStringLiteral("Lumetra Time Tracking Agent"),
                            QStringLiteral("/opt/Lumetra Agent/lumetra-agent"));
        registrar.enable();

        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("lumetra-time-tracking-agent.desktop")});
        QFile entry(registrar.entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(entry.readAll()),
                 QStringLiteral("[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Lumetra Time Tracking Agent\n"
                                "Exec=\"/opt/Lumetra Agent/lumetra-agent\"\n"
                                "X-GNOME-Autostart-enabled=true\n"));
    }

    void replacesAnOlderEntryWhole() {
        QTemporaryDir folder;
        XdgAutostartRegistrar registrar(folder.path());
        registrar.configure(QStringLiteral("Lumetra Time Tracking Agent"),
                            QStringLiteral("/opt/new/lumetra-agent"));
        {
            QFile old(registrar.entryPath());
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(4096, 'x'));
        }
        registrar.enable();

        QFile entry(registrar.entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(!text.contains(QByteArray(11, 'x')));
        QVERIFY(text.contains("\nExec=/opt/new/lumetra-agent\n"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void disableRemovesOnlyItsEntry() {
        QTemporaryDir folder;
        XdgAutostartRegistrar registrar(folder.path());
        registrar.configure(QStringLiteral("Lumetra Time Tracking Agent"),
                            QStringLiteral("/opt/lumetra/lumetra-agent"));
        registrar.enable();
        QFile other(folder.filePath(QStringLiteral("other-app.desktop")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        XdgAutostartRegistrar fresh(folder.path());
        fresh.disable(QStringLiteral("Lumetra Time Tracking Agent"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("other-app.desktop")});
        // Nothing to remove is no failure.
        fresh.disable(QStringLiteral("Lumetra Time Tracking Agent"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, fresh.disable(QString()));
    }

    void refusesWhatItCannotDo_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("not configured") << QStringLiteral("not configured");
        QTest::newRow("no executable path") << QStringLiteral("no executable path");
        QTest::newRow("autostart folder is a file") << QStringLiteral("folder is a file");
        QTest::newRow("autostart folder refuses the entry") << QStringLiteral("entry refused");
    }
    void refusesWhatItCannotDo() {
        QFETCH(QString, situation);
        QTemporaryDir home;
        QString folder = home.filePath(QStringLiteral("autostart"));
        if (situation == QStringLiteral("folder is a file")) {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (situation == QStringLiteral("entry refused")) {
            // A read-only folder stops nobody who runs as root; a folder in the entry's place
            // refuses the entry whoever runs this.
            QVERIFY(
                QDir().mkpath(folder + QStringLiteral("/lumetra-time-tracking-agent.desktop/x")));
        }
        XdgAutostartRegistrar registrar(folder);
        const bool configured = situation != QStringLiteral("not configured");
        const QString path = situation == QStringLiteral("no executable path")
                                 ? QString()
                                 : QStringLiteral("/opt/lumetra/lumetra-agent");
        bool threw = false;
        try {
            if (configured) {
                registrar.configure(QStringLiteral("Lumetra Time Tracking Agent"), path);
            }
            registrar.enable();
        } catch (const std::exception&) {
            threw = true;
        }
        QVERIFY(threw);
        QVERIFY(
            !QFileInfo(folder + QStringLiteral("/lumetra-time-tracking-agent.desktop")).isFile());
        if (situation == QStringLiteral("entry refused")) {
            // Nothing half-written is left beside it either.
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }
};

QTEST_GUILESS_MAIN(XdgAutostartRegistrarTest)
#include "tst_XdgAutostartRegistrar.moc"
