// Automation: everything a caller or an automation object needs.
#pragma once

#include "com/Dispatch.h"
#include "com/Enum.h"
#include "com/TypeInfo.h"
#include "com/Unknown.h"
#include "com/Variant.h"
#include "com/comtypes.h"
