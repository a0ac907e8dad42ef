// Converters the program brings along for code pages that ICU as the system has it lacks.
#pragma once

#include <string_view>

struct UConverter; // ICU's converter, as unicode/ucnv.h declares it

namespace plenmor::detail {

// Opens the built-in converter of the code page of that name, by any of its names, matched as
// ICU matches converter names (case, "-", "_" and spaces aside): ISO-8859-16 (Latin-10, for
// Romanian with "ș" and "ț"). Null for a name that is none of them. It is an ICU converter,
// opened from ICU data built into the program, and converts as ICU's own converters do; the
// caller closes it.
UConverter* OpenBuiltInConverter(std::string_view name);

} // namespace plenmor::detail
