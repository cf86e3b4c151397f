#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace lumetra::test {

namespace {

// "openssl ca" is the one tool subcommand that takes explicit dates, so expired certificates
// can be made too; it wants a small database beside it.
const char* const kCaConfig = R"([ca]
default_ca = test
[test]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = anything
copy_extensions = copy
[anything]
commonName = supplied
)";

bool run(const QString& dir, const QStringList& arguments, QString* error) {
    QProcess openssl;
    openssl.setWorkingDirectory(dir);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(30'000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2 %3")
                     .arg(arguments.join(QLatin1Char(' ')), openssl.errorString(),
                          QString::fromUtf8(openssl.readAll()));
        return false;
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

CertificatePair none() {
    return {QSslCertificate(), QSslKey()};
}

} // namespace

CertificatePair makeSelfSignedCertificate(const QString& dir, const QString& subjectAltName,
                                          const QString& notBefore, const QString& notAfter,
                                          QString* error) {
    QDir().mkpath(dir);
    if (!writeFile(dir + QStringLiteral("/ca.cnf"), kCaConfig) ||
        !writeFile(dir + QStringLiteral("/index.txt"), {}) ||
        !writeFile(dir + QStringLiteral("/serial"), "01\n")) {
        *error = QStringLiteral("cannot write the certificate database in ") + dir;
        return none();
    }
    const QStringList request{QStringLiteral("req"),
                              QStringLiteral("-new"),
                              QStringLiteral("-newkey"),
                              QStringLiteral("ec"),
                              QStringLiteral("-pkeyopt"),
                              QStringLiteral("ec_paramgen_curve:prime256v1"),
                              QStringLiteral("-nodes"),
                              QStringLiteral("-keyout"),
                              QStringLiteral("key.pem"),
                              QStringLiteral("-out"),
                              QStringLiteral("request.csr"),
                              QStringLiteral("-subj"),
                              QStringLiteral("/CN=lumetra test server"),
                              QStringLiteral("-addext"),
                              QStringLiteral("subjectAltName=") + subjectAltName};
    const QStringList sign{QStringLiteral("ca"),         QStringLiteral("-config"),
                           QStringLiteral("ca.cnf"),     QStringLiteral("-selfsign"),
                           QStringLiteral("-keyfile"),   QStringLiteral("key.pem"),
                           QStringLiteral("-in"),        QStringLiteral("request.csr"),
                           QStringLiteral("-out"),       QStringLiteral("cert.pem"),
                           QStringLiteral("-startdate"), notBefore,
                           QStringLiteral("-enddate"),   notAfter,
                           QStringLiteral("-batch"),     QStringLiteral("-notext")};
    if (!run(dir, request, error) || !run(dir, sign, error)) {
        return none();
    }
    QFile certFile(dir + QStringLiteral("/cert.pem"));
    QFile keyFile(dir + QStringLiteral("/key.pem"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("openssl wrote no certificate in ") + dir;
        return none();
    }
    return {QSslCertificate(certFile.readAll(), QSsl::Pem),
            QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem)};
}

} // namespace lumetra::test
