#pragma once

#include "engine/component.h"

namespace core {

// The entry component: when it is created, it starts the application.
class Main : public engine::Behaviour {
 protected:
  void OnCreate() override;
};

}  // namespace core
