#include "language.h"

#include <cstring>

Language LanguageOfLocale(const char* locale) {
  // "ja", "ja_JP", "ja_JP.UTF-8", "ja_JP.eucJP@..." all begin so; "jam" is not
  // Japanese, hence the character after it.
  if (locale != nullptr && locale[0] == 'j' && locale[1] == 'a' &&
      (locale[2] == '\0' || locale[2] == '_' || locale[2] == '.' || locale[2] == '@' ||
       locale[2] == '-'))
    return Language::ja;
  return Language::en;
}

bool LanguageNamed(const char* name, Language& language) {
  if (std::strcmp(name, "en") == 0) {
    language = Language::en;
    return true;
  }
  if (std::strcmp(name, "ja") == 0) {
    language = Language::ja;
    return true;
  }
  return false;
}
