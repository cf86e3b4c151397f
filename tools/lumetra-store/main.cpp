#include "StoreDump.h"

#include <QFile>
#include <cstdio>
#include <cstring>

// Support tool for the agent's local store: `lumetra-store dump FILE`.
int main(int argc, char* argv[]) {
    if (argc != 3 || std::strcmp(argv[1], "dump") != 0) {
        std::fputs(lumetra::StoreDump::usageText().constData(), stderr);
        return lumetra::StoreDump::kExitUsage;
    }
    QFile out;
    QFile err;
    if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        !err.open(stderr, QIODevice::WriteOnly)) {
        return lumetra::StoreDump::kExitFailed;
    }
    lumetra::CodecRegistry codecs;
    lumetra::CodecRegistry::registerAgentCodecs(codecs);
    return lumetra::StoreDump(codecs).dumpFile(QFile::decodeName(argv[2]), out, err);
}
