// The e-mail dialog without a widget: typed and pasted recipients (separators, letter case,
// invalid pieces, Backspace), suggestions (both fields' recipients kept out, at most six), the
// checks before sending, where the service's refusals show and the sentence of a sent mail,
// a link's expiry in the user's zone across the summer-time changes.
#include <gtest/gtest.h>

#include "features/documents/logic/send_documents_recipients.h"
#include "features/documents/logic/send_documents_rules.h"
#include "l10n/app_locale.h"
#include "services/api_exception.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::sendmail;

namespace {

// Checks the rules behind the e-mail dialog with tables of inputs and expected results, without
// building a widget. RecipientsInput edits a list of addresses owned by the test, and the free
// functions filter contacts, check a mail before sending, sort the service's refusals by field and
// word the success message. The fixture sets the interface language to English because the
// expected sentences are compared word for word, and puts French back afterwards since the locale
// is one shared instance.
class SendMailRulesTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"en"_s); }
    void TearDown() override { AppLocale::instance().code.set(u"fr"_s); }
};

// An address left as nullopt and one made of blanks are different inputs, and the contacts test
// uses both.
ThirdParty mailContact(const QString& name, std::optional<QString> email, std::optional<QString> contactName = {})
{
    ThirdParty party;
    party.name = name;
    party.email = std::move(email);
    party.contactName = std::move(contactName);
    return party;
}

// Keeps the order of the parties, so comparing the names also checks sorting.
QStringList mailNames(const std::vector<ThirdParty>& parties)
{
    QStringList names;
    for (const ThirdParty& p : parties)
        names.append(p.name);
    return names;
}

// The domain needs a dot with text on both sides of it, and there must be exactly one @ with
// something before it. Blanks, angle brackets and semicolons are refused even inside an otherwise
// complete address.
TEST_F(SendMailRulesTest, EmailPattern)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"anne@example.be", true},
        {"a.b+c@mail.example.co.uk", true},
        {"anne@example", false},
        {"@example.be", false},
        {"anne@.be", false},
        {"anne@example.", false},
        {"anne@@example.be", false},
        {"an ne@example.be", false},
        {"<anne@example.be>", false},
        {"anne@exa;mple.be", false},
        {"anne", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isEmailAddress(QString::fromUtf8(c.text)), c.valid) << c.text;
}

// Each case types or pastes into a field that already holds `before`; the other field holds
// "boss@firm.be".
TEST_F(SendMailRulesTest, TypingAndPasting)
{
    // The four ways text reaches the field: addAll for a paste, onInput one character at a time,
    // onInput then submit for Enter, and onInput then commitPending for sending.
    enum class Act { paste, type, enter, commit };
    struct Case {
        const char* what;
        QStringList before;
        Act act;
        QString text;
        QStringList after;
        QString input;
        QString invalid; // empty: no message
        // Only addAll and commitPending return a result here, so cases that type or press Enter
        // keep this default.
        bool result = true;
    };
    const Case cases[] = {
        {"two addresses and a word, by semicolon and comma",
         {},
         Act::paste,
         u"a@x.be; b@y.be,bonjour"_s,
         {u"a@x.be"_s, u"b@y.be"_s},
         u"bonjour"_s,
         u"bonjour"_s,
         false},
        {"only the first invalid piece stays",
         {},
         Act::paste,
         u"one two c@z.be"_s,
         {u"c@z.be"_s},
         u"one"_s,
         u"one"_s,
         false},
        {"an address then a space becomes a chip", {}, Act::type, u"a@x.be "_s, {u"a@x.be"_s}, u""_s, u""_s},
        {"an address still being typed stays in the input", {}, Act::type, u"a@x.b"_s, {}, u"a@x.b"_s, u""_s},
        {"a lone comma clears the input", {}, Act::type, u","_s, {}, u""_s, u""_s},
        {"leading separators are dropped before the address",
         {},
         Act::type,
         u" ;a@x.be,"_s,
         {u"a@x.be"_s},
         u""_s,
         u""_s},
        {"another letter case of a chip adds nothing",
         {u"Anne@X.be"_s},
         Act::type,
         u"anne@x.BE "_s,
         {u"Anne@X.be"_s},
         u""_s,
         u""_s},
        {"the other field's address may be added here",
         {},
         Act::type,
         u"boss@firm.be "_s,
         {u"boss@firm.be"_s},
         u""_s,
         u""_s},
        {"a word then a space stays with its message", {}, Act::type, u"bonjour "_s, {}, u"bonjour"_s, u"bonjour"_s},
        {"Enter takes the typed address", {}, Act::enter, u"a@x.be"_s, {u"a@x.be"_s}, u""_s, u""_s},
        {"blanks are cleared, then Enter does nothing",
         {u"a@x.be"_s},
         Act::enter,
         u"   "_s,
         {u"a@x.be"_s},
         u""_s,
         u""_s},
        {"sending with an empty input is fine", {}, Act::commit, u""_s, {}, u""_s, u""_s, true},
        {"sending keeps the valid pieces of a bad input",
         {},
         Act::commit,
         u"a@x.be nope"_s,
         {u"a@x.be"_s},
         u"nope"_s,
         u"nope"_s,
         false},
    };
    for (const Case& c : cases) {
        // The field edits this list in place, so each case works on a copy and `before` stays
        // available for the comparison at the end.
        QStringList values = c.before;
        // The other field's address does not block adding the same one here. It matters for
        // suggestions, which have their own test.
        const QStringList other{u"boss@firm.be"_s};
        RecipientsInput field(values, &other);
        int changes = 0;
        // The callback counts into a local variable, which is declared after the field but used
        // only while both are alive.
        field.onChanged = [&changes] { ++changes; };
        bool result = true;
        switch (c.act) {
        case Act::paste:
            result = field.addAll(c.text);
            break;
        case Act::type:
            // Typed one character at a time, as the input reports it.
            for (qsizetype i = 1; i <= c.text.size(); ++i)
                field.onInput(field.input() + c.text.at(i - 1));
            break;
        case Act::enter:
            // The whole text arrives in one call. Three blanks are already cleared by onInput, so
            // submit finds an empty input and adds nothing.
            field.onInput(c.text);
            field.submit();
            break;
        case Act::commit:
            field.onInput(c.text);
            result = field.commitPending();
            break;
        }
        EXPECT_EQ(values, c.after) << c.what;
        EXPECT_EQ(field.input(), c.input) << c.what;
        EXPECT_EQ(field.invalid().value_or(QString()), c.invalid) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        // A changed list must have been announced at least once. The exact number is left open,
        // because one paste can add several addresses.
        if (values != c.before) {
            EXPECT_GE(changes, 1) << c.what;
        }
    }
}

TEST_F(SendMailRulesTest, InvalidMessageNamesThePieceAndClearsOnTyping)
{
    QStringList values;
    RecipientsInput field(values);
    // The address becomes a chip and the word stays in the input with its message.
    field.addAll(u"a@x.be bonjour"_s);
    EXPECT_EQ(field.errorText(), u"“bonjour” is not a valid email address."_s);
    // Typing removes the message even though "bonjour@" is still no address; the text is judged
    // again only when it is completed.
    field.onInput(u"bonjour@"_s);
    EXPECT_FALSE(field.invalid());
    EXPECT_TRUE(field.errorText().isEmpty());
}

// The return value tells whether a chip was removed. With text in the input the key belongs to the
// text, so backspace returns false and leaves the list alone.
TEST_F(SendMailRulesTest, BackspaceRemovesOneChipPerPressOnlyWhenTheInputIsEmpty)
{
    QStringList values{u"a@x.be"_s, u"b@y.be"_s};
    RecipientsInput field(values);
    int changes = 0;
    field.onChanged = [&changes] { ++changes; };
    field.onInput(u"c"_s);
    EXPECT_FALSE(field.backspace());
    EXPECT_EQ(values.size(), 2);
    field.onInput(QString());
    EXPECT_TRUE(field.backspace());
    EXPECT_EQ(values, QStringList{u"a@x.be"_s});
    EXPECT_TRUE(field.backspace());
    EXPECT_TRUE(values.isEmpty());
    // With no chip left there is nothing to remove, and the call reports that.
    EXPECT_FALSE(field.backspace());
    // Two removals give two notifications; the two presses that removed nothing give none.
    EXPECT_EQ(changes, 2);
}

TEST_F(SendMailRulesTest, Suggestions)
{
    std::vector<ThirdParty> contacts;
    // The addresses carry a blank on each side, so leaving out chosen recipients works only if
    // addresses are trimmed before they are compared.
    for (int i = 1; i <= 9; ++i)
        contacts.push_back(mailContact(u"Client %1"_s.arg(i), u" compta@client%1.be "_s.arg(i)));
    contacts.push_back(mailContact(u"Atelier Dubois"_s, u"info@dubois.be"_s, u"Marie Lenoir"_s));

    // Written in another letter case than the contact's address, and still expected to keep Client
    // 1 out of the suggestions.
    QStringList to{u"COMPTA@client1.be"_s};
    QStringList cc{u"compta@client2.be"_s};
    RecipientsInput field(to, &cc);

    struct Case {
        QString typed;
        QStringList names;
    };
    // "compta" matches nine addresses. Two are already chosen, which leaves Clients 3 to 9, and
    // the limit of six drops Client 9. "CLIENT9" can match only the address, as the name has a
    // space, and "lenoir" is found through the contact's name. "client2" gives nothing because its
    // one match is in the other field.
    const Case cases[] = {
        {u""_s, {}},
        {u"   "_s, {}},
        // Client 1 is in this field and Client 2 in the other: six of the seven left.
        {u"compta"_s, {u"Client 3"_s, u"Client 4"_s, u"Client 5"_s, u"Client 6"_s, u"Client 7"_s, u"Client 8"_s}},
        {u"CLIENT9"_s, {u"Client 9"_s}},
        {u"lenoir"_s, {u"Atelier Dubois"_s}},
        {u"atelier"_s, {u"Atelier Dubois"_s}},
        {u"client2"_s, {}},
    };
    for (const Case& c : cases) {
        field.onInput(c.typed);
        EXPECT_EQ(mailNames(field.suggestions(contacts)), c.names) << c.typed.toStdString();
    }

    field.onInput(u"client3"_s);
    // Only Client 3 matches "client3", so the first suggestion is the one wanted. Picking it also
    // empties the input.
    field.pick(field.suggestions(contacts).front());
    EXPECT_EQ(to.last(), u"compta@client3.be"_s) << "picked addresses are trimmed";
    EXPECT_TRUE(field.input().isEmpty());
}

// "zeta" and "Alpha" have the same address once blanks and letter case are ignored. The earlier
// one in the list stays, so Alpha is dropped although it would sort first. Sorting ignores case
// too, otherwise "Gamma" would come before "beta". Parties with no address or a blank one are left
// out.
TEST_F(SendMailRulesTest, ContactsKeepTheFirstOfEachAddressSortedByName)
{
    const std::vector<ThirdParty> parties{
        mailContact(u"zeta"_s, u"z@x.be"_s), mailContact(u"No mail"_s, std::nullopt),
        mailContact(u"Blank"_s, u"   "_s),   mailContact(u"Alpha"_s, u" Z@X.be "_s),
        mailContact(u"beta"_s, u"b@x.be"_s), mailContact(u"Gamma"_s, u"g@x.be"_s),
    };
    EXPECT_EQ(mailNames(contactsFrom(parties)), (QStringList{u"beta"_s, u"Gamma"_s, u"zeta"_s}));
}

// pendingOk says whether the text still in the recipient input could be taken. When it is false
// the mail is held back without the "at least one recipient" error, even with an empty list,
// because the field already shows a message about the invalid piece.
TEST_F(SendMailRulesTest, ChecksBeforeSending)
{
    struct Case {
        const char* what;
        QStringList to;
        bool pendingOk;
        QString message;
        bool documents;
        // An export is enough by itself: only when neither documents nor an export are given is
        // there nothing to send, and that error belongs to no field.
        bool exportGiven;
        QString toError, messageError, general;
        bool proceed;
    };
    const QString required = u"Add at least one recipient."_s;
    const QString write = u"Write a message."_s;
    const QString nothing = u"There is nothing to send."_s;
    const Case cases[] = {
        {"ready", {u"a@x.be"_s}, true, u"Hello"_s, true, false, {}, {}, {}, true},
        {"an export alone", {u"a@x.be"_s}, true, u"Hello"_s, false, true, {}, {}, {}, true},
        {"no recipient", {}, true, u"Hello"_s, true, false, required, {}, {}, false},
        {"an invalid pending piece speaks for itself", {}, false, u"Hello"_s, true, false, {}, {}, {}, false},
        {"a message of blanks", {u"a@x.be"_s}, true, u" \n\t "_s, true, false, {}, write, {}, false},
        {"nothing to send", {u"a@x.be"_s}, true, u"Hello"_s, false, false, {}, {}, nothing, false},
    };
    for (const Case& c : cases) {
        const SendCheck check = checkBeforeSending(c.to, c.pendingOk, c.message, c.documents, c.exportGiven);
        EXPECT_EQ(check.errors.field(kTo), c.toError) << c.what;
        EXPECT_EQ(check.errors.field(kMessage), c.messageError) << c.what;
        // The general error is optional; an absent one is compared as an empty string, like the
        // empty expectations in the table.
        EXPECT_EQ(check.errors.general.value_or(QString()), c.general) << c.what;
        EXPECT_EQ(check.proceed, c.proceed) << c.what;
    }
}

// A key such as "to.1" counts for its field whatever the index, and all messages of a field are
// joined with line breaks. Keys that the dialog has no field for, such as "document_ids.0", go to
// the general line together.
TEST_F(SendMailRulesTest, ServiceRefusals)
{
    struct Case {
        const char* what;
        ApiException failure;
        QString to, cc, subject, general;
        // Set when the copies have an error, so that the message is not hidden in a closed field.
        // A 403 leaves it false even with an error under "cc.0", because that status replaces all
        // field errors with one sentence.
        bool openCc;
    };
    const Case cases[] = {
        {"a field error under an indexed key",
         ApiException(u"Invalid"_s, 422, {{u"to.1"_s, {u"Refused."_s}}}),
         u"Refused."_s,
         {},
         {},
         {},
         false},
        {"the copies open for their error",
         ApiException(u"Invalid"_s, 422, {{u"cc.0"_s, {u"Bounced."_s, u"Try later."_s}}}),
         {},
         u"Bounced.\nTry later."_s,
         {},
         {},
         true},
        {"two keys of one field add up",
         ApiException(u"Invalid"_s, 422, {{u"to.0"_s, {u"First."_s}}, {u"to.2"_s, {u"Third."_s}}}),
         u"First.\nThird."_s,
         {},
         {},
         {},
         false},
        {"other keys go to the general line",
         ApiException(u"Invalid"_s, 422,
                      {{u"document_ids.0"_s, {u"Unknown document."_s}},
                       {u"subject"_s, {u"Too long."_s}},
                       {u"export"_s, {u"Bad export."_s}}}),
         {},
         {},
         u"Too long."_s,
         u"Unknown document.\nBad export."_s,
         false},
        {"without field errors, the message",
         ApiException(u"Server busy."_s, 500),
         {},
         {},
         {},
         u"Server busy."_s,
         false},
        {"403 overrides everything",
         ApiException(u"Forbidden"_s, 403, {{u"cc.0"_s, {u"x"_s}}}),
         {},
         {},
         {},
         u"You are not allowed to send documents by email."_s,
         false},
    };
    for (const Case& c : cases) {
        const FormErrors errors = serverErrors(c.failure);
        EXPECT_EQ(errors.field(kTo), c.to) << c.what;
        EXPECT_EQ(errors.field(kCc), c.cc) << c.what;
        EXPECT_EQ(errors.field(kSubject), c.subject) << c.what;
        EXPECT_EQ(errors.general.value_or(QString()), c.general) << c.what;
        EXPECT_EQ(errors.openCc, c.openCc) << c.what;
    }
}

// The number of recipients comes from the answer's list when that is a list with entries,
// otherwise from the number given by the caller. The first case shows the order: three listed
// addresses win over a `to` of 1.
TEST_F(SendMailRulesTest, SuccessText)
{
    struct Case {
        const char* what;
        const char* answer;
        qsizetype to;
        const char* language;
        QString text;
    };
    // The date shown is the day in Brussels. 20:00 at -04:00 is midnight UTC, so 02:00 on 2 July
    // there. After the autumn change 22:30 UTC is 23:30 on the 25th; with the summer offset it
    // would wrongly fall on the 26th. An expiry that is missing or cannot be read just leaves the
    // date out.
    const Case cases[] = {
        {"attachments", R"({"sent": true, "recipients": ["a@x.be", "b@y.be", "c@z.be"]})", 1, "en",
         u"Email sent to 3 recipients."_s},
        {"an empty recipients list counts the to field", R"({"recipients": []})", 2, "en",
         u"Email sent to 2 recipients."_s},
        {"a number of recipients is not a list", R"({"recipients": 5})", 1, "en", u"Email sent to 1 recipient."_s},
        {"an answer that is not an object", R"("ok")", 4, "en", u"Email sent to 4 recipients."_s},
        {"a link without expiry", R"({"mode": "link", "recipients": ["a@x.be"]})", 1, "en",
         u"Download link sent to 1 recipient."_s},
        {"an unreadable expiry", R"({"mode": "link", "link_expires_at": "soon"})", 1, "en",
         u"Download link sent to 1 recipient."_s},
        // 23:30 UTC in winter is 00:30 the next day in Brussels.
        {"winter, next day in Brussels", R"({"mode": "link", "link_expires_at": "2026-01-14T23:30:00Z"})", 1, "en",
         u"Download link sent to 1 recipient; it expires on 15/01/2026."_s},
        // 22:30 UTC on the last Saturday of October is 00:30 summer time on Sunday.
        {"before the autumn change", R"({"mode": "link", "link_expires_at": "2026-10-24T22:30:00Z"})", 1, "en",
         u"Download link sent to 1 recipient; it expires on 25/10/2026."_s},
        {"after the autumn change, still the same day",
         R"({"mode": "link", "link_expires_at": "2026-10-25T22:30:00Z"})", 1, "en",
         u"Download link sent to 1 recipient; it expires on 25/10/2026."_s},
        {"a zone written as an offset", R"({"mode": "link", "link_expires_at": "2026-07-01T20:00:00-04:00"})", 1, "en",
         u"Download link sent to 1 recipient; it expires on 02/07/2026."_s},
        {"no zone is UTC, not this machine's", R"({"mode": "link", "link_expires_at": "2026-07-01T22:30:00"})", 1, "en",
         u"Download link sent to 1 recipient; it expires on 02/07/2026."_s},
    };
    // The zone is set explicitly, so the expected days do not depend on the zone of the machine
    // running the test.
    UserTime brussels;
    brussels.configure(u"Europe/Brussels"_s);
    for (const Case& c : cases)
        EXPECT_EQ(successText(Json::parse(c.answer), c.to, &brussels, QString::fromLatin1(c.language)), c.text)
            << c.what;
}

// 23:30 UTC on 28 March is 00:30 on the 29th in Brussels, still in winter time, as the clocks go
// forward later that night. The three languages therefore write the same day and differ only in
// the separators.
TEST_F(SendMailRulesTest, SuccessTextWritesTheDateInTheInterfaceLanguage)
{
    UserTime brussels;
    brussels.configure(u"Europe/Brussels"_s);
    const Json answer = Json::parse(R"({"mode": "link", "link_expires_at": "2026-03-28T23:30:00Z"})");
    struct Case {
        const char* language;
        const char* date;
    };
    for (const Case& c : {Case{"fr", "29/03/2026"}, Case{"nl", "29-03-2026"}, Case{"de", "29.03.2026"}}) {
        // The language goes both to the shared locale and to successText, so the two agree.
        // TearDown sets the locale back.
        AppLocale::instance().code.set(QString::fromLatin1(c.language));
        // Only the date is looked for, because the sentence around it is translated.
        EXPECT_TRUE(successText(answer, 1, &brussels, QString::fromLatin1(c.language)).contains(QLatin1String(c.date)))
            << c.language;
    }
}

} // namespace
