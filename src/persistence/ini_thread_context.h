// The string-reference context: which module's string table answers "#" references on the
// calling thread, and the language whose strings section answers "@" references in every thread.
// A manager sets its thread's module when it is constructed and clears it when it is finally
// released; the last call on a thread wins.
#pragma once

#include <string>

namespace ctxmgr::persistence {

// A module whose string table answers "#" references. The system's one string table is
// compiled in (resources/string_table.h), so every module handle names it; ThisModule() is the
// handle of the system's own module.
struct ModuleHandle;
using HMODULE = const ModuleHandle*;
HMODULE ThisModule();

// Stores `module` for the calling thread and sets the language of the strings sections from
// `language_code` ("enu" when null or empty; at most 19 bytes are used) for every thread.
void SetIniThreadContext(HMODULE module, const char* language_code);

// The calling thread's module: null until a SetIniThreadContext on this thread names one.
HMODULE IniThreadModule();

// "(enu)::Strings" for the language "enu", and the neutral "::Strings": the language section's
// name from its first colon on.
std::string LanguageStringsSection();
std::string NeutralStringsSection();

}  // namespace ctxmgr::persistence
