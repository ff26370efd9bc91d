// Automation objects in scripts: an IDispatch seen as an engine object, the
// conversions between engine values and VARIANTs, CreateObject and
// GetObject over the automation client, and errors from EXCEPINFO.
#pragma once

#include <string>

#include "basic/Errors.h"
#include "basic/Object.h"
#include "basic/Value.h"

class TypeLibrary;
struct IDispatch;
struct VARIANT;
struct EXCEPINFO;
using HRESULT = int32_t;

namespace basic {

// The engine value of a VARIANT (arrays become arrays, objects DispatchObjects).
Value FromVariant(const VARIANT& v);
// The VARIANT of an engine value; throws error 13 for a value automation
// cannot carry (a record, an engine object that is no automation object).
void ToVariant(const Value& value, VARIANT& out);
// An engine object over the interface (a reference more on it).
Value WrapDispatch(IDispatch* object);
// The interface behind an engine object made by WrapDispatch (null otherwise).
IDispatch* DispatchOf(const Value& value);
// Two object values are one object: the same engine object, or automation
// objects of one identity (the same IUnknown), however often they were fetched.
bool SameObject(const Value& a, const Value& b);

// The run-time error of a failed call: EXCEPINFO's code, text, source and
// help when the object filled it, else the engine's error of the HRESULT.
RuntimeError ErrorFromCom(HRESULT hr, const EXCEPINFO* info);

// CreateObject(ProgID): starts or creates the object through the registry
// store's class; GetObject(, ProgID): the running object of the class.
Value ComCreateObject(const std::string& progId);
Value ComGetObject(const std::string& path, const std::string& progId);

class Engine;
// A referenced type library: its enumerators become constants of the
// scripts the engine compiles next, its interfaces and classes type names
// for As clauses (objects).
void AddReference(Engine& engine, const TypeLibrary& library);

}  // namespace basic
