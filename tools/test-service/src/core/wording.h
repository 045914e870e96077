#pragma once
// The language the service words its texts in (warnings, notices) for one request: the first
// of the interface's languages the request's Accept-Language asks for, else the signed-in
// user's own, else French, the service's first language.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace httplib {
struct Request;
} // namespace httplib

namespace kvts {

class Database;

// One text in the four languages; "{name}" placeholders are filled by worded().
struct Wording {
    const char* fr;
    const char* nl;
    const char* en;
    const char* de;
};

// "fr", "nl", "en" or "de".
std::string answerLanguage(Database& db, const httplib::Request& req, std::int64_t userId);
// The text in that language, with "{key}" replaced by its value for each pair given.
std::string worded(std::string_view language, const Wording& wording,
                   std::initializer_list<std::pair<std::string_view, std::string>> values = {});

} // namespace kvts
