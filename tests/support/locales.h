// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_SUPPORT_LOCALES_H
#define QUELSOR_TESTS_SUPPORT_LOCALES_H

#include <locale.h>

// Whether the C library of this machine has the locale name (a generated
// locale), asked without touching the process's own locale. Tests of the
// fallback for a locale the machine lacks skip where it has it.
inline bool LocaleGenerated(const char* name)
{
    const locale_t probe = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (probe == static_cast<locale_t>(0))
        return false;
    freelocale(probe);
    return true;
}

#endif
