#include "content/flow.h"
#include "net/connection.h"
#include "scripting/host.h"
