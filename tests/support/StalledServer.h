#pragma once

#include "support/LoopbackPort.h"

namespace TestSupport {

// A server that accepts connections and never answers.
struct StalledServer : LoopbackPort {
    StalledServer() : LoopbackPort(Mode::AcceptAndStall) {}
};

} // namespace TestSupport
