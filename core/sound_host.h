#pragma once

#include <string>

#include "core/base.h"

namespace core {

// What the areas below the sound manager registered as "SoundManager" need of it, without
// knowing its type (panels play their click effects through it): the assets area implements it.
class SoundHost {
 public:
  virtual ~SoundHost() = default;
  // Plays the cached clip under `name` once as an effect, at the stored effect volume.
  virtual void PlayEffect(const std::string& name) = 0;
};

// Base's accessor of "SoundManager", cached per component; nullptr when no sound manager is
// registered.
inline SoundHost* SoundManager(Base& base) {
  return base.Cached<SoundHost>("SoundManager");
}

}  // namespace core
