#pragma once

namespace lumetra {

enum class IdleState { active, graceperiod, idle };

} // namespace lumetra
