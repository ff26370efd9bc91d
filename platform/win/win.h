// Windows API layer (umbrella): the scalar types, handles and records, the
// window message numbers, the C-runtime generator, the registry, files and
// folders, memory blocks and synchronisation.
//
// Paths: the file functions take '/' paths and also accept '\\' as a
// separator (files.h). Registry key paths use '\\' as on the system.
#pragma once

#include "win/crt.h"
#include "win/files.h"
#include "win/memory.h"
#include "win/messages.h"
#include "win/registry.h"
#include "win/sync.h"
#include "win/types.h"
