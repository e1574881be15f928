/*
 * Picks Japanese or English for the user: on Windows from the UI language, elsewhere from the
 * locale variables.
 */
#include "userlanguage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#include <initializer_list>
#endif

Language UserLanguage() {
#ifdef _WIN32
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? Language::ja
                                                                    : Language::en;
#else
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable that is set and not empty decides; an empty one counts as unset.
    if (value != nullptr && value[0] != '\0') return LanguageOfLocale(value);
  }
  return Language::en;
#endif
}
