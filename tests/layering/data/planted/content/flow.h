#include "core/base.h"
#include "scripting/bind/stack.h"
#include "net/connection.h"
#include "generated/list.h"
