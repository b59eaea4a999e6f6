/*
 * Runs the whole start-up command synchronously when the entry component is created.
 */
#include "core/main_entry.h"

#include "core/facade.h"

namespace core {

void Main::OnCreate() {
  AppFacade::Instance().StartUp();
}

}  // namespace core
