// The project list reply, read into projects and tasks.
#include "ReplyInput.h"
#include "RoundTrip.h"
#include "data/api/endpoints/ProjectListReader.h"
#include "data/models/WireFormatError.h"

#include <QJsonArray>

using namespace lumetra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonValue body = fuzz::replyBody(data, size);
    try {
        const QList<ProjectModel> projects = ProjectListReader::read(body);
        fuzz::require(body.isArray() && projects.size() == body.toArray().size(),
                      "projects read from something other than one list item each");
    } catch (const WireFormatError&) {
    }
    return 0;
}
