// The language of the program's texts. The texts are written in the source
// in Japanese, as the program shows them by default; every other language
// comes from a gettext catalogue (domain "pela") compiled from po/.
//
// A text is marked for the catalogue with tr() where it is shown, or with
// N_() where it is stored (then tr() looks it up where it is shown). A
// comment "room: ..." on the line just before the text's first line tells how
// much of the text plane the translation may take; the translation check in
// the tests reads it:
//   (none)      each row at most as wide as the original's row, same rows
//   room: W     each row at most W cells, same rows
//   room: M..W  each row at least M and at most W cells, same rows (a text
//               that must cover what stood there before)
//   room: WxH   at most H rows of at most W cells each; rows may be reflowed
//   room: same  each row exactly as wide as the original's row
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pela {

enum class Language { Japanese, English };

// Marks a text stored for a later tr(); the text itself is unchanged.
#define N_(text) text

// The text in the chosen language. `original` is the Japanese source text,
// whose lifetime the result shares when no translation replaces it.
const char* tr(const char* original) __attribute__((format_arg(1)));

// Chooses the language for the rest of the run. English reads its catalogue
// from `locale_dir` (DIR/en/LC_MESSAGES/pela.mo); where the catalogue or a
// text in it is missing, the original text shows. Returns false when the
// English catalogue cannot be used (the language stays Japanese).
bool set_language(Language language, const std::string& locale_dir);
Language current_language();

// "ja" or "en", as a command line gives it.
std::optional<Language> parse_language(std::string_view name);

// The desktop's choice from the locale variables (LC_ALL over LC_MESSAGES
// over LANG, an empty one counting as unset): Japanese for a "ja" locale,
// English for any other, and for none at all.
Language language_from_locale(const char* lc_all, const char* lc_messages, const char* lang);

// Where the catalogues are for a program in `executable_dir`: the build
// tree's locale/ beside it, else ../share/locale/ of an installed tree, when
// it holds the catalogue; else `installed_dir`.
std::string locale_dir_for(const std::string& executable_dir, const std::string& installed_dir);
// The catalogues' directory of an installed program.
std::string installed_locale_dir();

// The value LANGUAGE had before set_language took it over (nothing when it
// was unset), for the programs the user runs from ours.
std::optional<std::string> user_language_variable();

}  // namespace pela
