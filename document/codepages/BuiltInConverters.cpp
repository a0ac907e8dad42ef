// Converters the program brings along for code pages that ICU as the system has it lacks.
#include "BuiltInConverters.h"

#include <unicode/ucnv.h>
#include <unicode/udata.h>

#include <array>
#include <string>

namespace plenmor::detail {

namespace {

    // A package of ICU converter data, as scripts/make_converter_data.py writes it. ICU reads
    // it in place: it must stay in memory and be aligned as ICU's own data is.
    alignas(16) constexpr unsigned char kPackage[] =
#include "BuiltInConverterPackage.inc"
        ;

    // No "-" in it: ICU takes that for the separator of a tree of data.
    constexpr char kPackageName[] = "plenmorconverters";

    struct BuiltIn {
        const char* converter; // its name in the package
        std::array<std::string_view, 6> names; // the names it goes by
    };

    constexpr BuiltIn kBuiltIns[] = {
        { "iso-8859_16-2001",
            { "ISO-8859-16", "ISO_8859-16:2001", "iso-ir-226", "latin10", "l10", "8859-16" } },
    };

    // The package is handed to ICU once per process.
    bool PackageRegistered()
    {
        static const bool registered = [] {
            UErrorCode error = U_ZERO_ERROR;
            udata_setAppData(kPackageName, kPackage, &error);
            return U_SUCCESS(error);
        }();
        return registered;
    }

} // namespace

UConverter* OpenBuiltInConverter(std::string_view name)
{
    const std::string wanted(name);
    for (const BuiltIn& builtIn : kBuiltIns) {
        for (const std::string_view alias : builtIn.names) {
            if (alias.empty() || ucnv_compareNames(wanted.c_str(), std::string(alias).c_str()) != 0)
                continue;
            if (!PackageRegistered())
                return nullptr;
            UErrorCode error = U_ZERO_ERROR;
            UConverter* const converter = ucnv_openPackage(kPackageName, builtIn.converter, &error);
            if (U_FAILURE(error)) {
                ucnv_close(converter);
                return nullptr;
            }
            return converter;
        }
    }
    return nullptr;
}

} // namespace plenmor::detail
