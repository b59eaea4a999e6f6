#pragma once

// The Lua C interface (LuaJIT, Lua 5.1 API). Heavy and C-only: include it from .cpp files and from
// the binding headers that need the stack, never from headers other areas include widely.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
