#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace lumetra::test {

struct CertificatePair {
    QSslCertificate certificate;
    QSslKey key;
};

// Makes a self-signed EC certificate in dir with the openssl tool: subjectAltName as openssl
// writes it ("IP:127.0.0.1", "DNS:other.test"), validity as "YYYYMMDDHHMMSSZ". Null on failure,
// with the tool's output in error.
CertificatePair makeSelfSignedCertificate(const QString& dir, const QString& subjectAltName,
                                          const QString& notBefore, const QString& notAfter,
                                          QString* error);

} // namespace lumetra::test
