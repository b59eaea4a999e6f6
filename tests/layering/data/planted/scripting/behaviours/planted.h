#include "scripting/bind/planted.h"
#include "scripting/lua_manager.h"
