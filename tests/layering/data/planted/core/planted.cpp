#include "core/planted.h"
#include "engine/log.h"
#include "content/flow.h"
#include <string>
