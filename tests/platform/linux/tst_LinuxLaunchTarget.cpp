// Which file launch at log-on names: the program as installed, never one that vanishes or that
// another user could replace.
#include "platform/linux/LinuxLaunchTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumetra;
using namespace Qt::Literals::StringLiterals;

namespace {

enum class Expect { Executable, AppImage, Canonical, Nothing };

bool makeFile(const QString& path, QFileDevice::Permissions permissions) {
    if (!QDir().mkpath(QFileInfo(path).path())) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\nexit 0\n") < 0) {
        return false;
    }
    file.close();
    return file.setPermissions(permissions);
}

constexpr QFileDevice::Permissions kProgram =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The test's folder stands where an installed program would live: the folders above it are
// reported as the system's own (root's, closed to others), the real files below it as they are.
ProgramFileCheck::FactsReader placedAt(const QString& root,
                                       QHash<QString, ProgramFileCheck::PathFacts> overrides) {
    return [root, overrides](const QString& path) -> std::optional<ProgramFileCheck::PathFacts> {
        if (overrides.contains(path)) {
            return overrides.value(path);
        }
        if (path == u"/"_s || root.startsWith(path + u'/')) {
            return ProgramFileCheck::PathFacts{0, S_IFDIR | 0755};
        }
        return ProgramFileCheck::lstatFacts(path);
    };
}

} // namespace

Q_DECLARE_METATYPE(Expect)

class LinuxLaunchTargetTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void choosesTheInstalledProgram_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<Expect>("expect");
        QTest::addColumn<QString>("refusal"); // part of the reason when nothing is named
        QTest::newRow("plain binary") << u"plain"_s << Expect::Executable << u""_s;
        QTest::newRow("AppImage") << u"appimage"_s << Expect::AppImage << u""_s;
        QTest::newRow("path in /tmp") << u"tmp"_s << Expect::Nothing << u"/tmp"_s;
        QTest::newRow("AppImage in /tmp")
            << u"appimage in tmp"_s << Expect::Nothing << u"temporary mount"_s;
        QTest::newRow("AppImage of another user")
            << u"appimage of another"_s << Expect::Nothing << u"may replace"_s;
        QTest::newRow("folder anyone can write")
            << u"world-writable"_s << Expect::Nothing << u"which other users can write"_s;
        QTest::newRow("folder the group can write")
            << u"group-writable"_s << Expect::Nothing << u"which other users can write"_s;
        QTest::newRow("sticky folder of this user's")
            << u"sticky own"_s << Expect::Executable << u""_s;
        QTest::newRow("folder of another user")
            << u"foreign folder"_s << Expect::Nothing << u"which belongs to another user"_s;
        QTest::newRow("program others can change")
            << u"writable file"_s << Expect::Nothing << u"can be changed by other users"_s;
        QTest::newRow("link to the program") << u"link"_s << Expect::Canonical << u""_s;
    }
    void choosesTheInstalledProgram() {
        QFETCH(QString, layout);
        QFETCH(Expect, expect);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        const uid_t me = ::getuid();
        QHash<QString, ProgramFileCheck::PathFacts> overrides;
        ProgramFileCheck::Context context;
        context.user = me;

        QString executable = root + u"/opt/lumetra/lumetra-agent"_s;
        QString appImage;
        QString canonical = executable;
        QVERIFY(makeFile(executable, kProgram));
        context.facts = placedAt(root, overrides);

        std::unique_ptr<QTemporaryDir> inTmp;
        if (layout.startsWith(u"appimage"_s)) {
            // What an AppImage's runtime shows: the program inside its mount, the image outside.
            context.appImageMount = root + u"/run/.mount_Ab12Cd"_s;
            executable = context.appImageMount + u"/usr/bin/lumetra-agent"_s;
            QVERIFY(makeFile(executable, kProgram));
            appImage = root + u"/home/Apps/Lumetra Agent.AppImage"_s;
            if (layout == u"appimage in tmp"_s) {
                inTmp = std::make_unique<QTemporaryDir>(u"/tmp/lumetra-launch-XXXXXX"_s);
                appImage = inTmp->filePath(u"Lumetra Agent.AppImage"_s);
                context.facts = ProgramFileCheck::lstatFacts;
                context.temporaryFolders = ProgramFileCheck::Context::current().temporaryFolders;
            } else if (layout == u"appimage of another"_s) {
                context.user = me + 1;
            }
            QVERIFY(makeFile(appImage, kOwnerOnly));
        } else if (layout == u"tmp"_s) {
            inTmp = std::make_unique<QTemporaryDir>(u"/tmp/lumetra-launch-XXXXXX"_s);
            executable = inTmp->filePath(u"lumetra-agent"_s);
            QVERIFY(makeFile(executable, kProgram));
            context.facts = ProgramFileCheck::lstatFacts;
            context.temporaryFolders = ProgramFileCheck::Context::current().temporaryFolders;
        } else if (layout == u"world-writable"_s || layout == u"group-writable"_s ||
                   layout == u"sticky own"_s) {
            const mode_t mode = layout == u"world-writable"_s   ? 0777
                                : layout == u"group-writable"_s ? 0775
                                                                : 01777;
            QVERIFY(::chmod(QFile::encodeName(root + u"/opt/lumetra"_s).constData(), mode) == 0);
        } else if (layout == u"foreign folder"_s) {
            overrides.insert(root + u"/opt/lumetra"_s,
                             ProgramFileCheck::PathFacts{me + 1, S_IFDIR | 0755});
            context.facts = placedAt(root, overrides);
        } else if (layout == u"writable file"_s) {
            QVERIFY(QFile::setPermissions(executable, kProgram | QFileDevice::WriteOther));
        } else if (layout == u"link"_s) {
            executable = root + u"/bin/lumetra-agent"_s;
            QVERIFY(QDir().mkpath(root + u"/bin"_s));
            QVERIFY(QFile::link(canonical, executable));
        }

        const LaunchTarget::Choice choice =
            LinuxLaunchTarget::choose(executable, appImage, context);
        switch (expect) {
        case Expect::Executable:
            QCOMPARE(choice.path, executable);
            break;
        case Expect::AppImage:
            QCOMPARE(choice.path, appImage);
            break;
        case Expect::Canonical:
            QCOMPARE(choice.path, canonical);
            break;
        case Expect::Nothing:
            QCOMPARE(choice.path, QString());
            QVERIFY2(choice.refusal.contains(refusal), qPrintable(choice.refusal));
            break;
        }
        if (expect != Expect::Nothing) {
            QCOMPARE(choice.refusal, QString());
        }
        // Leaves the folder deletable for QTemporaryDir.
        ::chmod(QFile::encodeName(root + u"/opt/lumetra"_s).constData(), 0755);
    }
};

QTEST_GUILESS_MAIN(LinuxLaunchTargetTest)
#include "tst_LinuxLaunchTarget.moc"
