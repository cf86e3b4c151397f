// The device id on Linux: the application-specific machine id, hashed.
#include "platform/linux/EtcMachineIdSource.h"
#include "services/identity/MachineIdService.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lumetra;

namespace {

const QByteArray kMachineId = "0123456789abcdef0123456789abcdef";
// systemd-id128 machine-id --app-specific=7b92a99d621f4767aae0a349c62a3b28 for that machine
// id (computed with an independent HMAC and checked against systemd-id128 on a real machine).
const QString kAppSpecificId = QStringLiteral("6d047cbcf6494faea12927103d036aba");
const QString kExpectedDeviceId =
    QStringLiteral("bd8a2f4dcedf34aa0fa8913ae3d07bb332b25dd1dae883823cc3024565836a72");
const QString kFallbackDeviceId =
    QStringLiteral("61abcace9fd3a26e2086abf6a77d44f4c28688d09b2f06bc7e41fe060f2b722f");

QString writeFile(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath(QStringLiteral("machine-id"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0) {
        return {};
    }
    return path;
}

QString deviceIdFor(const QString& path) {
    MachineIdService service(std::make_unique<EtcMachineIdSource>(path));
    return service.getMachineId();
}

} // namespace

class MachineIdTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void derivesTheIdFromTheApplicationSpecificMachineId() {
        QTemporaryDir dir;
        const QString path = writeFile(dir, kMachineId + '\n');
        QVERIFY(!path.isEmpty());
        QCOMPARE(QString::fromStdString(EtcMachineIdSource(path).read()), kAppSpecificId);

        const QString id = deviceIdFor(path);
        QCOMPARE(id, kExpectedDeviceId);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(id).hasMatch());
        // Never the digest of the raw machine id, which other programs could compute too.
        QVERIFY(id != MachineIdService::digestOf(kMachineId));
        QVERIFY(id != MachineIdService::digestOf(kMachineId + '\n'));
        // The same machine gives the same id, in upper case or without the newline too.
        QCOMPARE(deviceIdFor(writeFile(dir, kMachineId.toUpper())), kExpectedDeviceId);
    }

    void differentMachinesGetDifferentIds() {
        QTemporaryDir dir;
        const QString first = deviceIdFor(writeFile(dir, kMachineId));
        const QString second = deviceIdFor(writeFile(dir, "fedcba9876543210fedcba9876543210\n"));
        QVERIFY(first != second);
    }

    void computedOncePerService() {
        QTemporaryDir dir;
        const QString path = writeFile(dir, kMachineId);
        MachineIdService service(std::make_unique<EtcMachineIdSource>(path));
        QCOMPARE(service.getMachineId(), kExpectedDeviceId);
        QVERIFY(QFile::remove(path));
        QCOMPARE(service.getMachineId(), kExpectedDeviceId);
    }

    void fallsBackWhenThereIsNoMachineId_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing file") << false << QByteArray();
        QTest::newRow("empty file") << true << QByteArray();
        QTest::newRow("not yet initialised") << true << QByteArray("uninitialized\n");
        QTest::newRow("too short") << true << kMachineId.left(31);
        QTest::newRow("not hexadecimal") << true << QByteArray("0123456789abcdef0123456789abcdeg");
    }
    void fallsBackWhenThereIsNoMachineId() {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("machine-id"));
        if (exists) {
            path = writeFile(dir, content);
        }
        QCOMPARE(deviceIdFor(path), kFallbackDeviceId);
        QCOMPARE(kFallbackDeviceId, MachineIdService::digestOf(MachineIdService::kFallbackSource));
    }

    void theProcessWideServiceGivesAWellFormedId() {
        const QString id = MachineIdService::instance().getMachineId();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(id).hasMatch());
        QCOMPARE(MachineIdService::instance().getMachineId(), id);
    }
};

QTEST_GUILESS_MAIN(MachineIdTest)
#include "tst_machine_id.moc"
