// The language of the person the program speaks to: Japanese or English.
#ifndef ENTRY_USERLANGUAGE_H
#define ENTRY_USERLANGUAGE_H

#include "language.h"

// On POSIX, the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty,
// as gettext reads them; on Windows, the user's interface language. In the
// browser page the page gives its language instead.
Language UserLanguage();

#endif
