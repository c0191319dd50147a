#include "platform/texts.h"

#include <libintl.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace pela {

namespace {

constexpr const char* kDomain = "pela";
constexpr const char* kCatalogue = "/en/LC_MESSAGES/pela.mo";

// The chosen language; Japanese until set_language says otherwise.
Language language = Language::Japanese;
// LANGUAGE as the user set it, kept for child programs.
std::optional<std::string> saved_language_variable;
bool language_variable_taken = false;

bool is_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_set(const char* value) {
    return value != nullptr && value[0] != '\0';
}

// gettext ignores LANGUAGE in the "C" locale, and machines without generated
// locales have no other: the built-in C.UTF-8 is a locale that is not "C".
bool set_message_locale() {
    for (const char* name : {"C.UTF-8", "C.utf8"})
        if (std::setlocale(LC_MESSAGES, name) != nullptr) return true;
    const char* user = std::setlocale(LC_MESSAGES, "");
    return user != nullptr && std::strcmp(user, "C") != 0 && std::strcmp(user, "POSIX") != 0;
}

}  // namespace

const char* tr(const char* original) {
    if (language == Language::Japanese || original == nullptr || original[0] == '\0')
        return original;
    return ::dgettext(kDomain, original);
}

bool set_language(Language wanted, const std::string& locale_dir) {
    if (wanted == Language::Japanese) {
        language = Language::Japanese;
        return true;
    }
    if (!is_file(locale_dir + kCatalogue) || !set_message_locale()) return false;
    // The catalogue is chosen by name whatever the desktop's locale is.
    if (!language_variable_taken) {
        if (const char* value = std::getenv("LANGUAGE")) saved_language_variable = value;
        language_variable_taken = true;
    }
    ::setenv("LANGUAGE", "en", 1);
    ::bindtextdomain(kDomain, locale_dir.c_str());
    // The texts reach the text plane as UTF-8, whatever the locale's codeset.
    ::bind_textdomain_codeset(kDomain, "UTF-8");
    language = Language::English;
    return true;
}

Language current_language() {
    return language;
}

std::optional<Language> parse_language(std::string_view name) {
    if (name == "ja") return Language::Japanese;
    if (name == "en") return Language::English;
    return std::nullopt;
}

Language language_from_locale(const char* lc_all, const char* lc_messages, const char* lang) {
    const char* locale = is_set(lc_all) ? lc_all : is_set(lc_messages) ? lc_messages : lang;
    if (!is_set(locale)) return Language::English;
    const std::string_view name = locale;
    const bool japanese = name.starts_with("ja") &&
                          (name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@');
    return japanese ? Language::Japanese : Language::English;
}

std::string locale_dir_for(const std::string& executable_dir, const std::string& installed_dir) {
    std::string prefix = executable_dir;
    if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
    // The build tree's, then an installed tree's that was moved or staged
    // elsewhere (bin/ beside share/locale/).
    for (const std::string& dir : {prefix + "locale", prefix + "../share/locale"})
        if (is_file(dir + kCatalogue)) return dir;
    return installed_dir;
}

std::string installed_locale_dir() {
#ifdef PELA_LOCALE_DIR
    return PELA_LOCALE_DIR;
#else
    return "/usr/local/share/locale";
#endif
}

std::optional<std::string> user_language_variable() {
    if (language_variable_taken) return saved_language_variable;
    if (const char* value = std::getenv("LANGUAGE")) return std::string(value);
    return std::nullopt;
}

}  // namespace pela
