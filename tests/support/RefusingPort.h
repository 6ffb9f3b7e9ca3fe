#pragma once

#include "support/LoopbackPort.h"

namespace TestSupport {

// A port that refuses every connection.
struct RefusingPort : LoopbackPort {
    RefusingPort() : LoopbackPort(Mode::Refuse) {}
};

} // namespace TestSupport
