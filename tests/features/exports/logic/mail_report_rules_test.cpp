// The mail report dialog's rules without a widget: which addresses read as one, typing an
// address (a listed person ticked, the limit, duplicates), the template selected first and its
// parameters, readiness, the preview and send bodies, the footer's count and the confirmation,
// the service words as texts, refusals and send answers, the history's cards and where the
// dialog stands in a window.
#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>

#include "features/exports/logic/mail_report_rules.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_exception.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::mailreport;

namespace {

class MailReportRules : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"en"_s); }
    void TearDown() override { AppLocale::instance().code.set(u"fr"_s); }
};

Json someTemplates()
{
    return Json::array({{{"key", "vat_summary"},
                         {"label", "VAT summary"},
                         {"icon", "receipt"},
                         {"params", Json::array({{{"name", "attach_pdf"}, {"default", true}},
                                                 {{"name", "payment_reference"}, {"default", " +++090/9337/55493+++ "}},
                                                 {{"name", "nothing"}, {"default", nullptr}}})}},
                        {{"key", "documents"}, {"label", "Documents"}},
                        {{"key", "custom"}, {"label", ""}},
                        {{"key", "annual_accounts"}, {"label", "Annual accounts"}, {"icon", "balance"}},
                        "not an object"});
}

// Three people of the dossier: two with an account, one without.
Json somePeople()
{
    return {
        {"data", Json::array({{{"id", "user:1"},
                               {"name", "Anne Auditor"},
                               {"email", "Anne@Firm.be"},
                               {"group", "auditor"},
                               {"role_label", "Statutory auditor"},
                               {"user_id", 1}},
                              {{"id", "contact:9"}, {"name", "Bart"}, {"email", "bart@client.be"}, {"group", "client"}},
                              {{"id", "user:2"}, {"name", "Chloé"}, {"email", "chloe@firm.be"}, {"user_id", 2}},
                              42})},
        {"max_typed", 2}};
}

MailReportForm loadedForm(Opening opening = {}, Json templates = someTemplates())
{
    MailReportForm form(std::move(opening));
    form.load({{"templates", std::move(templates)}}, somePeople());
    return form;
}

TEST_F(MailReportRules, WhatReadsAsOneAddress)
{
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"anne@firm.be", true},
        {"first.last@mail.sub.example.com", true},
        {"x+tag@d.co", true},
        {"anne@firm", false},      // no dot after the "@"
        {"anne@firm.b", false},    // one letter at the end
        {"anne@firm.b3", false},   // a digit after the last dot
        {"anne@firm.be1", false},  // nothing after the letters
        {"a@b@firm.be", false},    // a second "@"
        {"an ne@firm.be", false},  // a space
        {"anne,b@firm.be", false}, // a comma
        {"anne;b@firm.be", false}, // a semicolon
        {"<anne@firm.be>", false}, // angle brackets
        {"@firm.be", false},       // nothing before the "@"
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isMailAddress(QString::fromUtf8(c.text)), c.ok) << c.text;
}

TEST_F(MailReportRules, TypingAnAddressTicksAListedPersonOrAddsItOnceUpToTheLimit)
{
    MailReportForm form = loadedForm();
    ASSERT_EQ(form.maxTyped(), 2);
    const QString invalid = Strings::of(u"mailrep.address_invalid"_s);
    const QString full = Strings::of(u"mailrep.typed_max"_s, {{u"max"_s, u"2"_s}});
    // Each step on the form left by the steps before it.
    const struct {
        const char* typed;
        bool accepted;
        QString error;
        QStringList typedAfter;
        QStringList selectedAfter;
    } steps[] = {
        {"   ", false, {}, {}, {}},
        {"not-an-address", false, invalid, {}, {}},
        {"  New@Example.COM ", true, {}, {u"new@example.com"_s}, {}},
        // A listed person's address, in any case, ticks that person instead.
        {"ANNE@firm.BE", true, {}, {u"new@example.com"_s}, {u"user:1"_s}},
        // Below the limit a second typing of the same address is taken and not doubled.
        {"new@example.com", true, {}, {u"new@example.com"_s}, {u"user:1"_s}},
        {"two@example.com", true, {}, {u"new@example.com"_s, u"two@example.com"_s}, {u"user:1"_s}},
        // At the limit neither a new one nor one already typed is taken.
        {"three@example.com", false, full, {u"new@example.com"_s, u"two@example.com"_s}, {u"user:1"_s}},
        {"two@example.com", false, full, {u"new@example.com"_s, u"two@example.com"_s}, {u"user:1"_s}},
        // A listed person still ticks at the limit.
        {"bart@client.be", true, {}, {u"new@example.com"_s, u"two@example.com"_s}, {u"user:1"_s, u"contact:9"_s}},
    };
    for (const auto& step : steps) {
        const TypedOutcome outcome = form.addTyped(QString::fromUtf8(step.typed));
        EXPECT_EQ(outcome.accepted, step.accepted) << step.typed;
        EXPECT_EQ(outcome.errorText, step.error) << step.typed;
        EXPECT_EQ(form.typed(), step.typedAfter) << step.typed;
        EXPECT_EQ(form.selected(), step.selectedAfter) << step.typed;
    }
}

TEST_F(MailReportRules, TheFirstTemplate)
{
    const Json offered = Json::array({{{"key", "unpaid"}}, {{"key", "vat_summary"}}, {{"key", "documents"}}});
    const Json noVat = Json::array({{{"key", "unpaid"}}, {{"key", "custom"}}});
    const struct {
        const char* why;
        std::optional<QString> requested;
        bool documents;
        Json templates;
        QString expected;
    } cases[] = {
        {"no argument: the VAT summary", std::nullopt, false, offered, u"vat_summary"_s},
        {"documents handed over", std::nullopt, true, offered, u"documents"_s},
        {"the caller's", u"unpaid"_s, true, offered, u"unpaid"_s},
        {"no VAT summary offered: the first", std::nullopt, false, noVat, u"unpaid"_s},
        {"the caller's is not offered: the first", u"annual_accounts"_s, false, noVat, u"unpaid"_s},
        {"no template at all", std::nullopt, false, Json::array(), u"custom"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstTemplate(c.requested, c.documents, objectsOf(&c.templates)), c.expected) << c.why;
}

TEST_F(MailReportRules, ATemplatesDefaultsAndTheCallersValues)
{
    Opening opening;
    opening.reportTemplate = u"vat_summary"_s;
    opening.params = {{"year", 2025}, {"period", 2}, {"attach_pdf", false}};
    MailReportForm form = loadedForm(opening);
    // A null default is not copied; the caller's values win on the first selection.
    EXPECT_EQ(
        form.params(),
        Json({{"attach_pdf", false}, {"payment_reference", " +++090/9337/55493+++ "}, {"year", 2025}, {"period", 2}}));
    EXPECT_EQ(form.paymentReference, u" +++090/9337/55493+++ "_s);

    // Another template takes only its own defaults, and empties the reference.
    form.paymentReference = u"typed"_s;
    form.selectTemplate(u"annual_accounts"_s);
    EXPECT_EQ(form.params(), Json::object());
    EXPECT_TRUE(form.paymentReference.isEmpty());
    // The caller's template again: its values once more over the defaults.
    form.selectTemplate(u"vat_summary"_s);
    EXPECT_EQ(form.params().at("attach_pdf"), false);
    EXPECT_EQ(form.params().at("period"), 2);

    // The documents template carries the documents handed over.
    Opening documents;
    documents.documentIds = {7, 8, 9};
    MailReportForm withDocuments = loadedForm(documents);
    EXPECT_EQ(withDocuments.templateKey(), u"documents"_s);
    EXPECT_EQ(withDocuments.params().at("document_ids"), Json::array({7, 8, 9}));
}

TEST_F(MailReportRules, ReadingTheAnswers)
{
    MailReportForm form;
    form.load({{"templates", "no list"}, {"locales", Json::array()}, {"can_send", true}},
              {{"data", Json::array({"x", {{"id", "user:1"}}})}});
    EXPECT_TRUE(form.templates().empty());
    EXPECT_EQ(form.templateKey(), u"custom"_s);
    EXPECT_EQ(form.recipients().size(), 1u);
    EXPECT_EQ(form.maxTyped(), 10);
    EXPECT_EQ(form.locales(), (QStringList{u"fr"_s, u"nl"_s, u"en"_s, u"de"_s}));
    EXPECT_TRUE(form.canSend());

    const struct {
        Json templates;
        Json recipients;
        bool canSend;
    } sendCases[] = {
        {{{"can_send", false}}, Json::object(), false},
        {Json::object(), {{"can_send", false}}, false},
        // Only a real false forbids.
        {{{"can_send", "false"}}, {{"can_send", nullptr}}, true},
    };
    for (const auto& c : sendCases) {
        MailReportForm f;
        f.load(c.templates, c.recipients);
        EXPECT_EQ(f.canSend(), c.canSend) << c.templates.dump() << c.recipients.dump();
    }
    MailReportForm languages;
    languages.load({{"locales", Json::array({"fr", "it"})}}, Json::object());
    EXPECT_EQ(languages.locales(), (QStringList{u"fr"_s, u"it"_s}));
    EXPECT_EQ(languageName(u"it"_s), u"IT"_s);
    EXPECT_EQ(languageName(u"nl"_s), u"Nederlands"_s);
}

// A service may answer with lists of any length: the form takes the first rows of each up to
// its bound, in the service's order, so the dialog makes a bounded number of rows.
TEST_F(MailReportRules, ListsOfAnyLengthAreReadUpToTheirBounds)
{
    const auto objects = [](std::size_t n, const char* key) {
        Json list = Json::array();
        for (std::size_t i = 0; i < n; ++i)
            list.push_back({{key, std::to_string(i)}});
        return list;
    };
    Json texts = Json::array();
    for (int i = 0; i < 100; ++i)
        texts.push_back("t" + std::to_string(i));
    const auto word = [](const Json& object, const char* key) { return json::textOf(*json::at(object, key)); };
    MailReportForm form;
    form.load({{"templates", objects(kMaxTemplates + 5, "key")},
               {"fiscal_years", objects(kMaxFiscalYears + 5, "code")},
               {"vat_periods", objects(kMaxVatPeriods + 5, "label")},
               {"locales", texts}},
              {{"data", objects(20000, "id")}});
    const struct {
        const char* what;
        std::size_t found;
        std::size_t bound;
        QString first;
    } cases[] = {
        {"templates", form.templates().size(), kMaxTemplates, word(form.templates().front(), "key")},
        {"fiscal years", form.fiscalYears().size(), kMaxFiscalYears, word(form.fiscalYears().front(), "code")},
        {"VAT periods", form.vatPeriods().size(), kMaxVatPeriods, word(form.vatPeriods().front(), "label")},
        {"recipients", form.recipients().size(), kMaxRecipients, word(form.recipients().front(), "id")},
        {"history", historyEntries({{"data", objects(kMaxHistory * 3, "subject")}}).size(), kMaxHistory, u"0"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.found, c.bound) << c.what;
        EXPECT_EQ(c.first, u"0"_s) << c.what;
    }
    EXPECT_EQ(std::size_t(form.locales().size()), kMaxLocales);
    EXPECT_EQ(form.locales().front(), u"t0"_s);
    // A preview's attachments and warnings: texts, the first ones kept.
    const QStringList chips = textsOf(&texts, kMaxChips);
    ASSERT_EQ(std::size_t(chips.size()), kMaxChips);
    EXPECT_EQ(chips.back(), u"t"_s + QString::number(kMaxChips - 1));
    const Json few = Json::array({"a", 2, nullptr});
    EXPECT_EQ(textsOf(&few, kMaxChips).size(), 3);
    const Json notAList = "a";
    EXPECT_TRUE(textsOf(&notAList, kMaxChips).isEmpty());
}

// The unpaid items' day is the user's: late in the evening in New York it is already the next
// day in Brussels, and the reverse.
TEST_F(MailReportRules, TodayIsTheDayOfTheUsersZone)
{
    const struct {
        QDateTime now;
        const char16_t* zone;
        QDate today;
    } cases[] = {
        {QDateTime(QDate(2026, 5, 12), QTime(2, 30), Qt::UTC), u"America/New_York", QDate(2026, 5, 11)},
        {QDateTime(QDate(2026, 5, 12), QTime(2, 30), Qt::UTC), u"Europe/Brussels", QDate(2026, 5, 12)},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 30), Qt::UTC), u"Europe/Brussels", QDate(2027, 1, 1)},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 30), Qt::UTC), u"America/New_York", QDate(2026, 12, 31)},
    };
    for (const auto& c : cases) {
        const QString zone = QString::fromUtf16(c.zone);
        EXPECT_EQ(todayOf(zone, c.now), c.today)
            << zone.toStdString() << " " << c.now.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(MailReportRules, WhenTheParametersAreReady)
{
    MailReportForm form = loadedForm();
    const struct {
        const char* key;
        std::function<void(MailReportForm&)> change;
        bool ready;
    } cases[] = {
        {"vat_summary", [](MailReportForm&) {}, true},
        {"unpaid", [](MailReportForm&) {}, true},
        {"documents", [](MailReportForm&) {}, false},
        {"annual_accounts", [](MailReportForm&) {}, false},
        {"annual_accounts", [](MailReportForm& f) { f.setParam("fiscal_year_id", 3); }, true},
        {"custom", [](MailReportForm& f) { f.subject = u"Hello"_s; }, false},
        {"custom",
         [](MailReportForm& f) {
             f.subject = u"Hello"_s;
             f.body = u"   "_s;
         },
         false},
        {"custom",
         [](MailReportForm& f) {
             f.subject = u" Hello "_s;
             f.body = u"Text"_s;
         },
         true},
    };
    for (const auto& c : cases) {
        form.subject.clear();
        form.body.clear();
        form.selectTemplate(QString::fromUtf8(c.key));
        c.change(form);
        EXPECT_EQ(form.paramsReady(), c.ready) << c.key;
    }
}

TEST_F(MailReportRules, ThePreviewAndSendBodies)
{
    MailReportForm form = loadedForm();
    form.setSelected(u"contact:9"_s, true); // no account: not the one greeted
    form.setSelected(u"user:2"_s, true);
    form.setSelected(u"user:1"_s, true);
    ASSERT_TRUE(form.addTyped(u"typed@example.com"_s).accepted);
    form.ccMe = true;
    form.message = u"  Bonjour  "_s;
    form.paymentReference = u"   "_s;
    form.locale = u"nl"_s;

    const Json preview = form.requestBody(false);
    EXPECT_EQ(preview, Json({{"template", "vat_summary"},
                             {"params", {{"attach_pdf", true}}},
                             {"message", "Bonjour"},
                             {"locale", "nl"},
                             {"preview_name", "Anne Auditor"}}));
    EXPECT_FALSE(preview.contains("recipients"));
    EXPECT_FALSE(preview.contains("cc_me"));

    const Json sent = form.requestBody(true);
    EXPECT_FALSE(sent.contains("preview_name"));
    // In the order ticked, then the typed ones.
    EXPECT_EQ(sent.at("recipients"), Json::array({"contact:9", "user:2", "user:1", "typed@example.com"}));
    EXPECT_EQ(sent.at("cc_me"), true);
    std::vector<std::string> keys;
    for (auto it = sent.begin(); it != sent.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"template", "params", "message", "locale", "recipients", "cc_me"}));

    // A reference is sent trimmed; a blank message and no forced language leave their keys out.
    form.paymentReference = u" +++1+++ "_s;
    form.message = u"  "_s;
    form.locale.reset();
    const Json again = form.requestBody(false);
    EXPECT_EQ(again.at("params").at("payment_reference"), "+++1+++");
    EXPECT_FALSE(again.contains("message"));
    EXPECT_FALSE(again.contains("locale"));

    // The free text always sends its subject and text, trimmed, even empty.
    form.selectTemplate(u"custom"_s);
    form.subject = u"  Subject "_s;
    EXPECT_EQ(form.requestBody(false).at("params"), Json({{"subject", "Subject"}, {"body", ""}}));

    // Nobody with an account ticked: an empty name.
    MailReportForm nobody = loadedForm();
    nobody.setSelected(u"contact:9"_s, true);
    EXPECT_EQ(nobody.requestBody(false).at("preview_name"), "");
}

TEST_F(MailReportRules, TheCountAndTheConfirmationLines)
{
    MailReportForm form = loadedForm();
    form.setSelected(u"user:2"_s, true);
    form.setSelected(u"user:1"_s, true);
    ASSERT_TRUE(form.addTyped(u"typed@example.com"_s).accepted);
    EXPECT_EQ(form.recipientCount(), 3);
    form.ccMe = true;
    EXPECT_EQ(form.recipientCount(), 4);
    // In the list's order, not the ticking's.
    EXPECT_EQ(form.confirmationLines(),
              (QStringList{u"Anne Auditor <Anne@Firm.be>"_s, u"Chloé <chloe@firm.be>"_s, u"typed@example.com"_s}));
    // A template without a label is named by its key.
    form.selectTemplate(u"custom"_s);
    EXPECT_EQ(form.templateLabel(), u"custom"_s);
}

TEST_F(MailReportRules, ServiceWordsAsTexts)
{
    EXPECT_EQ(fiscalYearLabel({{"code", "2024"}, {"is_closed", true}}), u"2024"_s);
    EXPECT_EQ(fiscalYearLabel({{"code", "2025"}, {"is_closed", false}}), u"2025 *"_s);
    EXPECT_EQ(fiscalYearLabel({{"code", "2026"}}), u"2026 *"_s);

    const struct {
        Json status;
        const char* key;
    } statuses[] = {
        {"submitted", "mailrep.status_submitted"}, {"validated", "mailrep.status_validated"},
        {"draft", "mailrep.status_draft"},         {"archived", "mailrep.status_draft"},
        {nullptr, "mailrep.status_none"},
    };
    for (const auto& s : statuses)
        EXPECT_EQ(periodStatusKey(s.status), QString::fromUtf8(s.key)) << s.status.dump();
    EXPECT_EQ(periodLabel({{"year", 2025}, {"period", 2}, {"label", "T2 2025"}}),
              u"T2 2025 · "_s + Strings::of(u"mailrep.status_none"_s));
    EXPECT_EQ(periodValue({{"year", 2025}, {"period", 2}}), u"2025-2"_s);

    EXPECT_EQ(groupLabelKey("client"), u"mailrep.group_client"_s);
    EXPECT_EQ(groupLabelKey("partner"), u"mailrep.group_firm"_s);
    EXPECT_EQ(groupLabelKey(Json()), u"mailrep.group_firm"_s);
    EXPECT_EQ(templateIcon("hourglass"), u"hourglass_bottom"_s);
    EXPECT_EQ(templateIcon("unknown"), u"mail"_s);

    // "audit" finds a name, an address or a role, in any case.
    const Json answer = somePeople();
    const std::vector<Json> people = objectsOf(json::at(answer, "data"));
    QStringList found;
    for (const Json& person : people)
        if (recipientMatches(u"  AUDIT "_s, person))
            found.append(json::textOf(person.at("id")));
    EXPECT_EQ(found, QStringList{u"user:1"_s});
    EXPECT_TRUE(recipientMatches(u"client.be"_s, people[1]));
    EXPECT_TRUE(recipientMatches(u""_s, people[2]));
}

TEST_F(MailReportRules, RefusalsAndSendAnswers)
{
    const FieldErrors fields{{u"recipients"_s, {u"One is not valid."_s}},
                             {u"template"_s, {u"Unknown."_s, u"Again."_s}}};
    const struct {
        const char* why;
        ApiException refusal;
        QString send;
        QString preview;
    } cases[] = {
        {"demo, whatever its status", ApiException(u"Demo"_s, 422, fields, u"demo_mode"_s),
         Strings::of(u"mailrep.demo"_s), u"One is not valid.\nUnknown.\nAgain."_s},
        {"403 with a message", ApiException(u"Nope"_s, 403), Strings::of(u"mailrep.forbidden"_s), u"Nope"_s},
        {"field errors, one per line", ApiException(u"Invalid"_s, 422, fields),
         u"One is not valid.\nUnknown.\nAgain."_s, u"One is not valid.\nUnknown.\nAgain."_s},
        {"anything else: its message", ApiException(u"Timed out"_s), u"Timed out"_s, u"Timed out"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sendRefusalText(c.refusal), c.send) << c.why;
        EXPECT_EQ(previewRefusalText(c.refusal), c.preview) << c.why;
    }

    const SendOutcome partly = sendOutcome({{"sent", 3}, {"failed", 1}});
    EXPECT_EQ(partly.text, Strings::plural(u"mailrep.sent"_s, 3, {{u"count"_s, u"3"_s}}) + u' '
                               + Strings::plural(u"mailrep.failed_some"_s, 1, {{u"count"_s, u"1"_s}}));
    EXPECT_TRUE(partly.partial);
    const SendOutcome whole = sendOutcome({{"sent", 3}, {"failed", 0}});
    EXPECT_EQ(whole.text, u"Report sent to 3 recipients."_s);
    EXPECT_FALSE(whole.partial);
    EXPECT_EQ(sendOutcome(Json::object()).text, u"Report sent to 0 recipients."_s);
}

TEST_F(MailReportRules, TheHistoryCards)
{
    const Json offered = someTemplates();
    const std::vector<Json> templates = objectsOf(&offered);
    // Told in the user's zone, not the machine's (Brussels, where it is 10:05).
    const QString createdText = u"04/03/2025 04:05"_s;

    const HistoryLine queued =
        historyLine({{"template", "vat_summary"}, {"created_at", "2025-03-04T09:05:00Z"}, {"user", {{"name", "Léa"}}}},
                    templates, u"America/New_York"_s);
    EXPECT_EQ(queued.statusText, u"In progress"_s);
    EXPECT_TRUE(queued.statusMuted);
    EXPECT_EQ(queued.title, u"VAT summary"_s); // no subject: the template's label
    EXPECT_EQ(queued.icon, u"receipt_long"_s);
    EXPECT_EQ(queued.meta, u"VAT summary · "_s + createdText + u" · by Léa"_s);

    const HistoryLine partial =
        historyLine({{"template", "gone"}, {"subject", "Hi"}, {"status", "partial"}, {"sent_at", "yesterday"}},
                    templates, u"Europe/Brussels"_s);
    EXPECT_EQ(partial.statusTone, Tone::amber);
    EXPECT_FALSE(partial.statusMuted);
    EXPECT_EQ(partial.title, u"Hi"_s);
    EXPECT_EQ(partial.icon, u"mail"_s);
    // An unknown template by its key; a date that does not read leaves no time.
    EXPECT_EQ(partial.meta, u"gone"_s);

    EXPECT_EQ(historyLine({{"status", "failed"}}, templates, u"Europe/Brussels"_s).statusTone, Tone::red);
    EXPECT_EQ(historyLine({{"status", "sent"}}, templates, u"Europe/Brussels"_s).statusTone, Tone::green);
}

TEST_F(MailReportRules, WhereTheDialogStands)
{
    const struct {
        QSize window;
        bool wide;
        QSize size;
    } cases[] = {
        {{979, 900}, false, {640, 860}},   {{980, 900}, true, {940, 860}}, // 20 from each edge
        {{1600, 1000}, true, {1160, 860}}, {{1600, 700}, true, {1160, 660}},
        {{1600, 400}, true, {1160, 480}},  {{600, 700}, false, {560, 660}},
    };
    for (const auto& c : cases) {
        const DialogFrame frame = dialogFrame(QRect(QPoint(0, 0), c.window));
        EXPECT_EQ(frame.wide, c.wide) << c.window.width();
        EXPECT_EQ(frame.rect.size(), c.size) << c.window.width() << "x" << c.window.height();
    }
}

} // namespace
