/*
 * Hands out process-wide increasing ids, ties each object to the liveness record its Refs share,
 * and passes destroy requests to the current runtime, if there is one.
 */
#include "engine/core/Object.h"

#include "engine/core/Runtime.h"

#include <atomic>

namespace Engine {

namespace {
std::atomic<InstanceId> nextInstanceId{1};
}

Object::Object(std::string objectName)
    : instanceId(nextInstanceId.fetch_add(1)), name(std::move(objectName)),
      liveness(std::make_shared<detail::Liveness>()) {
    liveness->object = this;
}

Object::~Object() { liveness->object = nullptr; }

void Object::Destroy(Object* object) { Destroy(object, 0); }

void Object::Destroy(Object* object, float delaySeconds) {
    // An object already marked dead may still be in memory, so its record is checked too.
    if (!object || !object->liveness->object)
        return;
    if (Runtime* rt = Runtime::Current())
        rt->DestroyLater(*object, delaySeconds);
}

} // namespace Engine
