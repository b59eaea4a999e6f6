/*
 * Brings native messages from the thread they arrive on to the scene. Send makes the three texts
 * valid UTF-8 and queues a task for the main thread; Deliver runs in that task, finds the object
 * by name and passes the message on, with a warning when the object or a receiver is absent.
 */
#include "platform/native_messages.h"

#include <cstdint>
#include <span>

#include "core/loom.h"
#include "core/text_encoding.h"
#include "engine/log.h"
#include "engine/world.h"

namespace platform {
namespace {

std::string Sanitized(const std::string& text) {
  return core::SanitizeUtf8(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

void NativeMessages::Send(const std::string& object, const std::string& method,
                          const std::string& text) {
  // The task owns its copies, since the caller's strings may be gone when it runs.
  core::Loom::QueueOnMainThread([object = Sanitized(object), method = Sanitized(method),
                                 text = Sanitized(text)] { Deliver(object, method, text); });
}

void NativeMessages::Deliver(const std::string& object, const std::string& method,
                             const std::string& text) {
  // Looked up on delivery rather than in Send, so the scene as it is then decides.
  engine::SceneObject* target = engine::World::Get().FindObject(object);
  if (!target) {
    engine::Log::Warning("the native message " + method + " found no object named " + object);
    return;
  }
  if (!target->SendNamedMessage(method, text))
    engine::Log::Warning("the native message " + method + " has no receiver on " + object);
}

}  // namespace platform
