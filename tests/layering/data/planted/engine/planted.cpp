#include "engine/log.h"
  #  include "core/base.h"
