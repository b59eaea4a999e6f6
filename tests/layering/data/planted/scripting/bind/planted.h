#include "core/script_host.h"
#include "scripting/lua_manager.h"
