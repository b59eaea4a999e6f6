#include "scripting/bind/planted.h"
#include "assets/resource_manager.h"
#include "lua.h"
