#include "NavigatorKey.h"

namespace lumetra {

NavigatorKey& navigatorKey() {
    static NavigatorKey key;
    return key;
}

} // namespace lumetra
