/*
 * Seeds the messenger of the test dossiers: a long linked thread with files and private
 * conversations for the first dossier, and two short threads when there are at least four.
 * seedMessenger picks the dossiers by position and passes each one's public token down; rows are
 * written with addItem under that token. Order matters inside a thread: a file or conversation is
 * stored first, because its id goes into the message or path that refers to it. The messenger
 * state (people, avatars, read marks) is collected in one JSON object and saved once the rows
 * exist. File bytes travel as hex text, and messengerStoredBytes and messengerBytesOf must stay
 * exact inverses.
 */
#include "messenger/messenger_seed.h"

#include "core/database.h"
#include "core/seed.h"
#include "core/signed_file_host.h"
#include "workspace/workspace_items.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kvts {

using namespace workspace;
using Json = nlohmann::ordered_json;

// The order matters: filingOf takes the labels of the first entry for a purchase_invoice, so that
// class must stay in front. Not every entry has all languages (only the first has "en"), so a
// reader of the labels has to cope with a missing one.
const Json& messengerFilingOptions()
{
    // Json::array keeps the outer list an array. Inside it, nlohmann turns a list of pairs that
    // each begin with a string into an object, which is how the entries and their labels become
    // objects.
    static const Json options = Json::array(
        {{{"class", "purchase_invoice"}, {"labels", {{"fr", "Achats"}, {"nl", "Aankopen"}, {"en", "Purchases"}}}},
         {{"class", "sales_invoice"}, {"labels", {{"fr", "Ventes"}, {"nl", "Verkopen"}}}},
         {{"class", "bank"}, {"labels", {{"fr", "Banque"}}}},
         {{"class", "none"}, {"labels", {{"fr", "Ne pas classer"}, {"nl", "Niet klasseren"}}}}});
    // The static is built on the first call and lives until the program ends, so callers may keep
    // the reference.
    return options;
}

const std::string& messengerLogoPng()
{
    // The length is passed because the data contains zero bytes: the ninth is already one, and a
    // string built from the bare literal would stop after eight. The number must follow the
    // literal if the data changes; a larger one would read past its end.
    static const std::string bytes("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x18"
                                   "\x00\x00\x00\x18\x08\x06\x00\x00"
                                   "\x00\xe0\x77\x3d\xf8\x00\x00\x00\x20\x49\x44\x41\x54\x78\xda\x63\x60\x18\x05\xa3"
                                   "\x60\x14\xe0\x04\xff\x49\x04\xa3"
                                   "\x16\x8c\x5a\x30\x1c\x2d\x18\x05\xa3\x60\x04\x01\x00\x9c\xfd\x7e\x90\xf2\x0c\x04"
                                   "\x66\x00\x00\x00\x00\x49\x45\x4e"
                                   "\x44\xae\x42\x60\x82",
                                   89);
    return bytes;
}

// The photos of the linked thread all share these bytes, though each is stored as a row of its own
// under its own name.
const std::string& messengerPhotoPng()
{
    // As with the logo, the explicit length carries the string past the zero bytes in the data.
    static const std::string bytes("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x20"
                                   "\x00\x00\x00\x18\x08\x06\x00\x00"
                                   "\x00\x9b\x53\xff\x34\x00\x00\x03\x86\x49\x44\x41\x54\x78\xda\x15\xce\xa1\x0a\x80"
                                   "\x06\x02\x00\xd0\x7d\xce\xa5\x4b"
                                   "\x26\x93\xc9\x64\x32\xc9\x05\xc3\x90\x0b\x86\x21\x0b\x86\x21\x17\x0c\x43\x16\x0c"
                                   "\x43\x16\x0c\x43\x16\x0c\x87\x5c"
                                   "\x30\x1c\x26\x93\xc9\x64\x32\x99\xfc\x91\xbb\x67\x78\xfd\xfd\xf0\xb7\x7f\x4c\xff"
                                   "\xfb\x3b\x01\x21\x11\x31\x09\x29"
                                   "\x19\x39\x05\x25\x15\x35\x0d\x2d\x1d\x3d\x03\x23\x13\x33\x0b\x2b\x1b\x3b\x07\x27"
                                   "\x17\x37\x0f\x2f\x3f\xfc\x2d\x17"
                                   "\x20\x20\x24\x22\x26\x21\x25\x23\xa7\xa0\xa4\xa2\xa6\xa1\xa5\xa3\x67\x60\x64\x62"
                                   "\x66\x61\x65\x63\xe7\xe0\xe4\xe2"
                                   "\xe6\xe1\xcd\xbf\xc0\x8f\x02\x04\x84\x44\xc4\x24\xa4\x64\xe4\x14\x94\x54\xd4\x34"
                                   "\xb4\x74\xf4\x0c\x8c\x4c\xcc\x2c"
                                   "\xac\x6c\xec\x1c\x9c\x5c\xdc\x3c\xbc\x3f\x7e\x81\x7f\x0a\x10\x10\x12\x11\x93\x90"
                                   "\x92\x91\x53\x50\x52\x51\xd3\xd0"
                                   "\xd2\xd1\x33\x30\x32\x31\xb3\xb0\xb2\xb1\x73\x70\x72\x71\xf3\xf0\xfe\xf3\x0b\x94"
                                   "\x02\x04\x84\x44\xc4\x24\xa4\x64"
                                   "\xe4\x14\x94\x54\xd4\x34\xb4\x74\xf4\x0c\x8c\x4c\xcc\x2c\xac\x6c\xec\x1c\x9c\x5c"
                                   "\xdc\x3c\xbc\xe5\x17\xf8\x49\x80"
                                   "\x80\x90\x88\x98\x84\x94\x8c\x9c\x82\x92\x8a\x9a\x86\x96\x8e\x9e\x81\x91\x89\x99"
                                   "\x85\x95\x8d\x9d\x83\x93\x8b\x9b"
                                   "\x87\xf7\xa7\x2f\xf0\xb3\x00\x01\x21\x11\x31\x09\x29\x19\x39\x05\x25\x15\x35\x0d"
                                   "\x2d\x1d\x3d\x03\x23\x13\x33\x0b"
                                   "\x2b\x1b\x3b\x07\x27\x17\x37\x0f\xef\xcf\x5f\xa0\x16\x20\x20\x24\x22\x26\x21\x25"
                                   "\x23\xa7\xa0\xa4\xa2\xa6\xa1\xa5"
                                   "\xa3\x67\x60\x64\x62\x66\x61\x65\x63\xe7\xe0\xe4\xe2\xe6\xe1\xad\xbf\xc0\x2f\x02"
                                   "\x04\x84\x44\xc4\x24\xa4\x64\xe4"
                                   "\x14\x94\x54\xd4\x34\xb4\x74\xf4\x0c\x8c\x4c\xcc\x2c\xac\x6c\xec\x1c\x9c\x5c\xdc"
                                   "\x3c\xbc\xbf\x7c\x81\x7f\x09\x10"
                                   "\x10\x12\x11\x93\x90\x92\x91\x53\x50\x52\x51\xd3\xd0\xd2\xd1\x33\x30\x32\x31\xb3"
                                   "\xb0\xb2\xb1\x73\x70\x72\x71\xf3"
                                   "\xf0\xfe\xeb\x0b\xb4\x02\x04\x84\x44\xc4\x24\xa4\x64\xe4\x14\x94\x54\xd4\x34\xb4"
                                   "\x74\xf4\x0c\x8c\x4c\xcc\x2c\xac"
                                   "\x6c\xec\x1c\x9c\x5c\xdc\x3c\xbc\xed\x17\xf8\x55\x80\x80\x90\x88\x98\x84\x94\x8c"
                                   "\x9c\x82\x92\x8a\x9a\x86\x96\x8e"
                                   "\x9e\x81\x91\x89\x99\x85\x95\x8d\x9d\x83\x93\x8b\x9b\x87\xf7\xd7\x2f\xf0\x9b\x00"
                                   "\x01\x21\x11\x31\x09\x29\x19\x39"
                                   "\x05\x25\x15\x35\x0d\x2d\x1d\x3d\x03\x23\x13\x33\x0b\x2b\x1b\x3b\x07\x27\x17\x37"
                                   "\x0f\xef\x6f\x5f\xa0\x17\x20\x20"
                                   "\x24\x22\x26\x21\x25\x23\xa7\xa0\xa4\xa2\xa6\xa1\xa5\xa3\x67\x60\x64\x62\x66\x61"
                                   "\x65\x63\xe7\xe0\xe4\xe2\xe6\xe1"
                                   "\xed\xbf\xc0\xef\x02\x04\x84\x44\xc4\x24\xa4\x64\xe4\x14\x94\x54\xd4\x34\xb4\x74"
                                   "\xf4\x0c\x8c\x4c\xcc\x2c\xac\x6c"
                                   "\xec\x1c\x9c\x5c\xdc\x3c\xbc\xbf\x7f\x81\x3f\x04\x08\x08\x89\x88\x49\x48\xc9\xc8"
                                   "\x29\x28\xa9\xa8\x69\x68\xe9\xe8"
                                   "\x19\x18\x99\x98\x59\x58\xd9\xd8\x39\x38\xb9\xb8\x79\x78\xff\xf8\x02\xa3\x00\x01"
                                   "\x21\x11\x31\x09\x29\x19\x39\x05"
                                   "\x25\x15\x35\x0d\x2d\x1d\x3d\x03\x23\x13\x33\x0b\x2b\x1b\x3b\x07\x27\x17\x37\x0f"
                                   "\xef\xf8\x05\xfe\x14\x20\x20\x24"
                                   "\x22\x26\x21\x25\x23\xa7\xa0\xa4\xa2\xa6\xa1\xa5\xa3\x67\x60\x64\x62\x66\x61\x65"
                                   "\x63\xe7\xe0\xe4\xe2\xe6\xe1\xfd"
                                   "\xf3\x0b\xfc\x25\x40\x40\x48\x44\x4c\x42\x4a\x46\x4e\x41\x49\x45\x4d\x43\x4b\x47"
                                   "\xcf\xc0\xc8\xc4\xcc\xc2\xca\xc6"
                                   "\xce\xc1\xc9\xc5\xcd\xc3\xfb\xd7\x17\x98\x05\x08\x08\x89\x88\x49\x48\xc9\xc8\x29"
                                   "\x28\xa9\xa8\x69\x68\xe9\xe8\x19"
                                   "\x18\x99\x98\x59\x58\xd9\xd8\x39\x38\xb9\xb8\x79\x78\xe7\x2f\xf0\x6f\x01\x02\x42"
                                   "\x22\x62\x12\x52\x32\x72\x0a\x4a"
                                   "\x2a\x6a\x1a\x5a\x3a\x7a\x06\x46\x26\x66\x16\x56\x36\x76\x0e\x4e\x2e\x6e\x1e\xde"
                                   "\x7f\x7f\x81\xff\x08\x10\x10\x12"
                                   "\x11\x93\x90\x92\x91\x53\x50\x52\x51\xd3\xd0\xd2\xd1\x33\x30\x32\x31\xb3\xb0\xb2"
                                   "\xb1\x73\x70\x72\x71\xf3\xf0\xfe"
                                   "\xe7\x0b\xac\x02\x04\x84\x44\xc4\x24\xa4\x64\xe4\x14\x94\x54\xd4\x34\xb4\x74\xf4"
                                   "\x0c\x8c\x4c\xcc\x2c\xac\x6c\xec"
                                   "\x1c\x9c\x5c\xdc\x3c\xbc\xeb\x17\xf8\xaf\x00\x01\x21\x11\x31\x09\x29\x19\x39\x05"
                                   "\x25\x15\x35\x0d\x2d\x1d\x3d\x03"
                                   "\x23\x13\x33\x0b\x2b\x1b\x3b\x07\x27\x17\x37\x0f\x2f\xff\x07\xfe\xba\x04\x79\xb8"
                                   "\xad\x6a\xb3\x00\x00\x00\x00\x49"
                                   "\x45\x4e\x44\xae\x42\x60\x82",
                                   959);
    return bytes;
}

// Turns each byte into two lowercase hex digits, high half first, so 0x89 becomes "89". The result
// is plain ASCII and fits in a JSON string, which must be UTF-8 and cannot hold arbitrary image or
// PDF bytes. Empty input gives an empty string.
std::string messengerStoredBytes(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The bytes are read as unsigned: where char is signed, 0x89 would be negative and the shift
    // would give an index outside the digits.
    for (const unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Undoes messengerStoredBytes. It expects that function's output, lowercase digits only, and
// checks nothing.
std::string messengerBytesOf(const std::string& stored)
{
    // '0' to '9' sort before the letters in ASCII, so one comparison tells them apart: '8' gives
    // 8, 'f' gives 15.
    const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string out;
    out.reserve(stored.size() / 2);
    // Testing i + 1 keeps both digits of a pair in range, drops a lone last digit and copes with
    // an empty string. "89" gives 8 * 16 + 9 = 137, which is 0x89 again.
    for (std::size_t i = 0; i + 1 < stored.size(); i += 2)
        out.push_back(static_cast<char>(value(stored[i]) * 16 + value(stored[i + 1])));
    return out;
}

namespace messenger_seed {

// Writes the time in UTC with fixed-width fields from year to second, so for four-digit years the
// text order of two stamps is also their time order. The text takes 20 characters and its
// terminator, well within the buffer.
std::string stampAt(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// A sender as the thread loop needs it. The id is a Json value so that ids from the facts and
// literal numbers go into a message unchanged and can be compared with Json(910001).
struct Author {
    Json id;
    std::string name;
    std::string firm;
    std::string side;
};

// Stores the content as hex in an attachment row and returns the row's id, which callers put into
// a path or an attachment entry.
std::int64_t file(Database& db, const std::string& token, const std::string& name, const std::string& mime,
                  const std::string& bytes)
{
    return addItem(db, token, "attachment",
                   {{"name", name}, {"mime_type", mime}, {"bytes", messengerStoredBytes(bytes)}});
}

// A file of a message; its size is worded for each reader when the message is shown.
Json attachment(std::int64_t id, const std::string& name, const std::string& mime, std::size_t bytes, Json filing)
{
    // A null filing stays null, meaning the file has no filing at all. The object is taken by
    // value, so the additions here do not reach the caller's copy.
    if (filing.is_object()) {
        filing["attachment_id"] = id;
        // A filed document stands in the sibling product, as one filed while the client watches.
        const std::string status = filing.value("status", "");
        // The document id is derived from the attachment id, which keeps it distinct per file:
        // attachment 12 links to "900012". The other statuses get no link.
        if (status == "filed" || status == "review" || status == "duplicate")
            filing["link"] = {{"document_id", std::to_string(900000 + id)}};
    }
    return {{"id", id}, {"name", name}, {"mime_type", mime}, {"size_bytes", bytes}, {"filing", filing}};
}

// Builds the filing for one status. "failed", "skipped" and "removed" keep just the status and
// can_correct; the three statuses with a document also get class, labels, year and summary. The
// attachment id and link are added later by attachment().
Json filingOf(const char* status)
{
    Json f = {{"status", status}, {"can_correct", true}};
    const std::string s = status;
    // Replaces the whole object, so a pending filing has no can_correct.
    if (s == "pending")
        f = {{"status", "pending"}, {"phase", "reading"}};
    if (s == "filed" || s == "review" || s == "duplicate") {
        f["class"] = "purchase_invoice";
        f["labels"] = messengerFilingOptions().front()["labels"];
        f["year"] = 2024;
        f["summary"] = {{"number", "A&B #1"}, {"supplier", "Dupont & fils"}};
    }
    // A document received twice has been paid or sent already: its filing is no longer corrected here.
    if (s == "duplicate")
        f["locked"] = true;
    return f;
}

// Number of messages in the group thread of the first dossier. An unset variable gives 130; atoi
// turns text that is no number into 0, and a negative number is raised to 0, which leaves that
// thread empty.
int seededLength()
{
    if (const char* n = std::getenv("KV_TS_MESSENGER_MESSAGES"))
        return std::max(0, std::atoi(n));
    return 130;
}

// Writes the files, group thread and private conversations, and fills the state through the
// reference. It does not save the state; the caller does that afterwards.
void seedLinkedThread(Database& db, const SeedFacts& facts, const std::string& token, Json& state)
{
    // The path contains the id of the stored row, so the file has to be written before the path
    // can be built.
    const std::string logoPath = "/files/messenger/"
                                 + std::to_string(file(db, token, "logo.png", "image/png", messengerLogoPng()))
                                 + "/logo.png";
    const std::string svgPath =
        "/files/messenger/"
        + std::to_string(file(db, token, "logo.svg", "image/svg+xml",
                              "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'><rect width='40' "
                              "height='40' fill='#0f766e'/><text x='8' y='27' fill='white'>SA</text></svg>"))
        + "/logo.svg";
    state["shop_avatar"] = svgPath;
    // The ids 910001 and 910002 return below as authors and conversation members and must match
    // there. 910003 is outside the group and writes nothing in it. The three also differ in
    // portrait: one has an avatar, one has initials, one has neither.
    state["people"] = Json::array({{{"id", 910001},
                                    {"name", "Ânne Lambert"},
                                    {"email", "anne@client.test"},
                                    {"kinds", {"manager", "ubo"}},
                                    {"job_title", "Gérante, responsable administrative et financière"},
                                    {"avatar", logoPath},
                                    {"in_group", true}},
                                   {{"id", 910002},
                                    {"name", "Jean-Anatole Petit"},
                                    {"email", "ja@client.test"},
                                    {"kinds", {"employee"}},
                                    {"initials", "JA"},
                                    {"in_group", true}},
                                   {{"id", 910003},
                                    {"name", "Marc Dubois"},
                                    {"email", "marc@client.test"},
                                    {"kinds", {"accountant_contact"}},
                                    {"in_group", false}}});
    state["read_only"] = Json::array({facts.collaborator.id});

    const std::vector<Author> authors{{facts.admin.id, facts.admin.name, facts.firmName, "firm"},
                                      {facts.collaborator.id, facts.collaborator.name, facts.firmName, "firm"},
                                      {910001, "Ânne Lambert", "", "company"},
                                      {910002, "Jean-Anatole Petit", "", "company"}};
    // The loop picks from this list with % 7, so a status added or removed here means changing
    // both of those places.
    const char* statuses[] = {"pending", "filed", "review", "duplicate", "failed", "skipped", "removed"};
    const int n = seededLength();
    // Messages 5 h apart; the tenth from the end stands at 23:30 UTC, an hour before midnight
    // in Brussels' winter, a day later there.
    const std::time_t spacing = 5 * 3600;
    // Leaves room for the nine steps after the late message plus an hour, so that the newest
    // message is never in the future.
    const std::time_t latest = std::time(nullptr) - 3600 - 9 * spacing;
    // Integer division cuts to midnight UTC, then 23:30 is added. If that lies after the limit,
    // the day before is taken. With now at Wednesday 12:00, the limit is Monday 14:00, the late
    // message falls on Sunday 23:30 and the newest on Tuesday 20:30.
    std::time_t late = latest / 86400 * 86400 + 23 * 3600 + 1800;
    if (late > latest)
        late -= 86400;
    const std::time_t end = late + 9 * spacing;
    std::int64_t previous = 0;
    std::string lastCompanyStamp;
    std::vector<std::string> companyStamps;
    for (int i = 0; i < n; ++i) {
        // Each author writes two messages in a row, then the next takes over: indexes 0 and 1 are
        // the admin, 2 and 3 the collaborator, 4 to 7 the two company people.
        const Author& a = authors[static_cast<std::size_t>((i / 2) % authors.size())];
        // Stamps count back from the end, so index n - 1 gets the end itself and index n - 10 the
        // 23:30 message, whatever the length.
        const std::string stamp = stampAt(end - static_cast<std::time_t>(n - 1 - i) * spacing);
        std::string text = "Message " + std::to_string(i + 1) + " au sujet du dossier.";
        // The name appears only in the text; the mentions list of the message stays empty.
        if (i % 17 == 3)
            text = "@Ânne Lambert pouvez-vous vérifier la facture ?";
        // Comes after the mention so that it wins when both fall on the same index. The text holds
        // tags, a ready-made entity and an image; shown literally, all of it stays visible as
        // characters.
        if (i == n - 4)
            text = "<b>x</b> &amp; <img src=\"http://127.0.0.1:1/tracker.png\">";
        Json files = Json::array();
        // Indexes 5, 16, 27 and so on carry a photo. It has a filing only when the company sent
        // it: index 5 is the company's and pending, index 16 is the firm's and gets null.
        if (i % 11 == 5) {
            const std::string& photo = messengerPhotoPng();
            const std::int64_t id = file(db, token, "photo-" + std::to_string(i) + ".png", "image/png", photo);
            files.push_back(attachment(id, "photo-" + std::to_string(i) + ".png", "image/png", photo.size(),
                                       a.side == "company" ? filingOf(statuses[(i / 11) % 7]) : Json(nullptr)));
        }
        // Indexes 7, 20, 33 and so on walk through the statuses in order, whichever side wrote
        // them. The last message but one always has a pending PDF, so any thread of two or more
        // messages shows that state near its end.
        if (i % 13 == 7 || i == n - 2) {
            const std::string name = "facture-" + std::to_string(i) + ".pdf";
            const std::string pdf = SignedFileHost::bytesOf(name);
            const std::int64_t id = file(db, token, name, "application/pdf", pdf);
            files.push_back(attachment(id, name, "application/pdf", pdf.size(),
                                       filingOf(i == n - 2 ? "pending" : statuses[(i / 13) % 7])));
        }
        // A null conversation marks the group thread. A message with a file and an even index has
        // no text, so index 20 loses even its mention. The markup message is exempt: with 130
        // messages it is index 126, which also carries a photo and would otherwise be blank.
        // Replies point to the message just before, as index 4 does to index 3. Positions counted
        // from the end, such as n - 20, match nothing in a thread too short to have them.
        Json m = {{"conversation", nullptr},
                  {"sender_id", a.id},
                  {"sender_name", a.name},
                  {"sender_firm", a.firm},
                  {"sender_avatar", a.id == Json(910001) ? Json(logoPath) : Json(nullptr)},
                  {"side", a.side},
                  {"message", files.empty() || i % 2 || i == n - 4 ? text : std::string()},
                  {"mentions", Json::array()},
                  {"reply_to_id", i % 9 == 4 && previous ? Json(previous) : Json(nullptr)},
                  {"attachments", files},
                  {"is_deleted", i == n - 20},
                  {"created_at", stamp}};
        if (i == n - 15)
            m["origin"] = {{"with", {"Ânne Lambert"}}};
        // The id is kept for the next round, where a reply may need it.
        previous = addItem(db, token, "message", m);
        if (a.side == "company")
            companyStamps.push_back(stamp);
    }
    // Five messages of the company are unread.
    if (companyStamps.size() > 5)
        state["reads"]["g"] = {{"firm", companyStamps[companyStamps.size() - 6]}, {"company", stampAt(end - 2 * 3600)}};

    // The conversation is stored first because its message must carry its id; that id is what
    // keeps the message out of the group thread.
    const std::int64_t withAnne =
        addItem(db, token, "conversation", {{"user_ids", {facts.admin.id, 910001}}, {"title", "Ânne Lambert"}});
    addItem(db, token, "message",
            {{"conversation", withAnne},
             {"sender_id", 910001},
             {"sender_name", "Ânne Lambert"},
             {"sender_firm", ""},
             {"side", "company"},
             {"message", "Entre nous : le bilan est prêt ?"},
             {"attachments", Json::array()},
             {"is_deleted", false},
             {"created_at", stampAt(end - 7200)}});
    // This conversation has three members and no message, so it covers the empty case.
    addItem(db, token, "conversation",
            {{"user_ids", {facts.admin.id, 910002, 910003}}, {"title", "Jean-Anatole Petit, Marc Dubois"}});
}

// Writes count messages from one company sender, then a state of its own with just the linked flag
// and the firm's mark. Unlike seedLinkedThread it saves that state itself.
void seedShortThread(Database& db, const std::string& token, int count, const std::string& firmMark)
{
    // Messages stand a minute apart in rising order, the last one a minute before this time. With
    // 120 of them, the first is 130 minutes old and the last 11.
    const std::time_t end = std::time(nullptr) - 600;
    for (int i = 0; i < count; ++i)
        addItem(db, token, "message",
                {{"conversation", nullptr},
                 {"sender_id", 910101},
                 {"sender_name", "Client"},
                 {"sender_firm", ""},
                 {"side", "company"},
                 {"message", "Question " + std::to_string(i + 1)},
                 {"attachments", Json::array()},
                 {"is_deleted", false},
                 {"created_at", stampAt(end - static_cast<std::time_t>(count - i) * 60)}});
    Json state = {{"linked", true}};
    state["reads"]["g"] = {{"firm", firmMark}};
    saveSingleItem(db, token, "messenger", state);
}

} // namespace messenger_seed

// Dossiers are chosen by position, so their order in the facts decides which one gets which
// thread. With one to three dossiers, only the first is seeded, since the short threads need index
// 3 to exist.
void seedMessenger(Database& db, const SeedFacts& facts)
{
    using namespace messenger_seed;
    // front() below needs at least one dossier.
    if (facts.dossiers.empty())
        return;
    Json state = {{"linked", true}};
    seedLinkedThread(db, facts, facts.dossiers.front().publicToken, state);
    // Saved only now, because seedLinkedThread adds the people, avatars and read marks to the
    // object.
    saveSingleItem(db, facts.dossiers.front().publicToken, "messenger", state);
    // dossiers[1] stays unlinked; then one read through and one with 120 unread.
    if (facts.dossiers.size() > 3) {
        // The mark is later than any stamp seedShortThread writes, so all three messages lie
        // before it.
        seedShortThread(db, facts.dossiers[2].publicToken, 3, "9999-12-31T00:00:00Z");
        seedShortThread(db, facts.dossiers[3].publicToken, 120, "");
    }
}

} // namespace kvts
