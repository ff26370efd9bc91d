// The attribute library: records, style tables, colour names, text forms
// and the number label format.
#pragma once

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/CrtFormat.h"
#include "VoDivUze3/LabelFormat.h"
#include "VoDivUze3/Tables.h"
#include "VoDivUze3/TextForms.h"
