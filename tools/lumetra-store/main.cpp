#include "StoreDump.h"

#include <QFile>
#include <cstdio>
#include <cstring>

// Support tool for the agent's local store: `lumetra-store dump FILE`.
int main(int argc, char* argv[]) {
    if (argc != 3 || std::strcmp(argv[1], "dump") != 0) {
        std::fputs("usage: lumetra-store dump FILE\n", stderr);
        return 2;
    }
    QFile out;
    QFile err;
    if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        !err.open(stderr, QIODevice::WriteOnly)) {
        return 1;
    }
    lumetra::CodecRegistry codecs;
    lumetra::CodecRegistry::registerAgentCodecs(codecs);
    return lumetra::StoreDump(codecs).dumpFile(QFile::decodeName(argv[2]), out, err);
}
