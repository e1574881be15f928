// The two languages the programs speak: English, and Japanese, the language of
// most of their users. Every sentence has both (the catalogue, words.h); a
// program picks one for a person (UserLanguage in the entry, or --lang), never
// the words.
#ifndef TEXT_LANGUAGE_H
#define TEXT_LANGUAGE_H

enum class Language { en, ja };

// The language of a POSIX locale name such as "ja_JP.UTF-8" or "C": Japanese
// where it is Japanese, else English. Null or empty is English.
Language LanguageOfLocale(const char* locale);

// "en" or "ja" as given to --lang; false for anything else.
bool LanguageNamed(const char* name, Language& language);

#endif
