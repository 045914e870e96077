/*
 * Picks one of four languages for a request and fills texts in it. answerLanguage tries the
 * request's header, then the user's stored locale, and falls back to French when neither names an
 * offered language. Its two-letter code is what worded expects, which treats any other code as
 * French.
 */
#include "core/wording.h"

#include "core/database.h"

#include <httplib.h>

#include <cctype>

namespace kvts {

namespace {

// The two letters of a language tag ("nl-BE" -> "nl"), when the service words texts in it.
std::string offeredLanguage(std::string_view tag)
{
    std::string code;
    for (const char c : tag.substr(0, 2))
        code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return code == "fr" || code == "nl" || code == "en" || code == "de" ? code : std::string();
}

} // namespace

std::string answerLanguage(Database& db, const httplib::Request& req, std::int64_t userId)
{
    // "nl-BE,nl;q=0.9,en;q=0.8": the tags in the order the client prefers them.
    const std::string header = req.get_header_value("Accept-Language");
    std::size_t at = 0;
    // The limit of 200 bounds where a tag may start, so a very long header is not read to its end.
    // Tags are tried as written, without comparing q weights: "it-IT, nl;q=0.5" skips the first
    // and gives "nl".
    while (at < header.size() && at < 200) {
        std::size_t end = header.find(',', at);
        if (end == std::string::npos)
            end = header.size();
        std::string_view tag = std::string_view(header).substr(at, end - at);
        while (!tag.empty() && tag.front() == ' ')
            tag.remove_prefix(1);
        if (const std::string code = offeredLanguage(tag); !code.empty())
            return code;
        at = end + 1;
    }
    auto q = db.prepare("SELECT locale FROM users WHERE id = ?;");
    if (q.with(userId).step())
        if (const std::string code = offeredLanguage(q.textOrNull(0).value_or("")); !code.empty())
            return code;
    return "fr";
}

std::string worded(std::string_view language, const Wording& wording,
                   std::initializer_list<std::pair<std::string_view, std::string>> values)
{
    std::string text = language == "nl"   ? wording.nl
                       : language == "en" ? wording.en
                       : language == "de" ? wording.de
                                          : wording.fr;
    for (const auto& [key, value] : values) {
        const std::string mark = "{" + std::string(key) + "}";
        // The search resumes behind the inserted value, so a value containing its own mark cannot
        // make the loop endless.
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}

} // namespace kvts
