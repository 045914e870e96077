// How audit events read: the action label from the code's first and last words, who acted,
// the one-line summary of the details, the text of a change, and the unfolded panel.
#include <gtest/gtest.h>

#include "features/compliance/logic/audit_texts.h"
#include "l10n/app_locale.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::audit;

namespace {

// The expected texts are French and the locale is one shared instance, so it is set before each
// test instead of relying on what ran earlier.
class AuditTexts : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

TEST_F(AuditTexts, ActionLabels)
{
    struct Case {
        QString code, label;
    };
    // Only the first and last parts are read: "peppol.invoice.sent" loses its middle. When both
    // are known, or only the model is, " · " joins them; when neither is, as in "widget.frobbed",
    // the code's words are simply joined by a space.
    const Case cases[] = {
        {u"login"_s, u"Login"_s},
        {u""_s, u""_s},
        {u"._."_s, u"._."_s}, // nothing but separators: the code as it came
        {u"document.created"_s, u"Document · Création"_s},
        {u"journal_entry.posted"_s, u"Écriture · Validation"_s}, // the model's name with its underscore
        {u"journalentry.posted"_s, u"Écriture · Validation"_s},
        {u"peppol.invoice.sent"_s, u"Peppol · Envoi"_s},
        {u"mandate.renewal_asked"_s, u"Mandat · Demande de renouvellement"_s},
        {u"mandate.handed_over"_s, u"Mandat · Handed over"_s}, // an unknown verb: its words
        {u"widget.frobbed"_s, u"Widget frobbed"_s},
        {u"user.consent_recorded"_s, u"Utilisateur · Accord du client enregistré"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(actionLabel(c.code), c.label) << c.code.toStdString();
}

TEST_F(AuditTexts, Who)
{
    EXPECT_EQ(who(Json{{"actor_name", "Anne"}, {"actor_firm", "Fidu"}}), u"Anne · Fidu"_s);
    // An empty name counts as absent, so the firm stands alone without a leading separator. With
    // neither, the event is put down to the system.
    EXPECT_EQ(who(Json{{"actor_name", ""}, {"actor_firm", "Fidu"}}), u"Fidu"_s);
    EXPECT_EQ(who(Json{{"actor_name", nullptr}}), u"Système"_s);
}

TEST_F(AuditTexts, ChangeTexts)
{
    struct Case {
        const char* change;
        QString text;
    };
    // The old side is read from "before", "old" or "from", the new side from "after", "new" or
    // "to"; "old" wins when "from" is there too. A null or missing side reads ∅. A list of exactly
    // two is taken as an old and new pair, while three elements are printed as they came.
    const Case cases[] = {
        {R"({"before": null, "after": 5})", u"∅ → 5"_s},
        {R"({"old": "a", "from": "b", "new": "c"})", u"a → c"_s},
        {R"({"to": true})", u"∅ → true"_s},
        {R"({"x": 1})", uR"({"x":1})"_s}, // none of the six keys: the object as it came
        {R"([1, null])", u"1 → ∅"_s},
        {R"([1, 2, 3])", u"[1,2,3]"_s},
        {R"("plain")", u"plain"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(changeText(Json::parse(c.change)), c.text) << c.change;
}

TEST_F(AuditTexts, DetailSummaries)
{
    struct Case {
        const char* name;
        const char* event;
        QString summary;
    };
    // Changed fields stop at four names, and the ellipsis appears only from the fifth. Plain
    // values stop at three, skipping nulls, objects and lists. They are the fallback: an empty
    // reason gives no text of its own, so it turns up there as "reason : ". Likewise
    // "content_retained" has its own wording only when it is the boolean true; "yes" is listed as
    // a plain value.
    const Case cases[] = {
        {"a sending", R"({"channel": "email", "recipient": "a@b.be", "details": {"template": "reminder"}})",
         u"email · à a@b.be · reminder"_s},
        {"five changed fields", R"({"details": {"changes": {"a": 1, "b": 1, "c": 1, "d": 1, "e": 1}}})",
         u"Modifications : a, b, c, d…"_s},
        {"four changed fields", R"({"details": {"changes": {"a": 1, "b": 1, "c": 1, "d": 1}}})",
         u"Modifications : a, b, c, d"_s},
        {"only objects and lists", R"({"details": {"x": {"a": 1}, "y": [1]}})", u""_s},
        {"five plain values", R"({"details": {"a": 1, "b": "two", "c": true, "d": 4, "e": 5}})",
         u"a : 1 · b : two · c : true"_s},
        {"an empty reason is none", R"({"details": {"reason": "", "template": null}})", u"reason : "_s},
        {"retained content", R"({"details": {"retained_content": "Bonjour", "content_retained": true}})",
         u"contenu conservé : Bonjour"_s},
        {"retained, hidden", R"({"details": {"retained_content": null, "content_retained": true}})",
         u"contenu conservé (visible par la direction)"_s},
        {"retained flag not true", R"({"details": {"retained_content": null, "content_retained": "yes"}})",
         u"content_retained : yes"_s},
    };
    for (const Case& c : cases) {
        const Json event = Json::parse(c.event);
        EXPECT_EQ(detailSummary(event, detailsOf(event)), c.summary) << c.name;
    }
}

TEST_F(AuditTexts, PanelOfAnEventWithAddressAndLinkOnly)
{
    // The address and hash sit on the event itself, not in its details, yet the panel shows them,
    // in that order and not alphabetically.
    const Json event = Json::parse(R"({"ip": "10.0.0.1", "hash": "ab12", "details": {}})");
    EXPECT_EQ(prettyJson(panelRest(event, detailsOf(event))), u"{\n  \"ip\": \"10.0.0.1\",\n  \"hash\": \"ab12\"\n}"_s);
    // The event's empty "ip" is left out and so does not hide the one in the details. "changes"
    // and the null "gone" are dropped, which leaves "ip" and "n".
    const Json mixed =
        Json::parse(R"({"ip": "", "details": {"changes": {"a": [1, 2]}, "ip": "old", "gone": null, "n": 1}})");
    EXPECT_EQ(prettyJson(panelRest(mixed, detailsOf(mixed))), u"{\n  \"ip\": \"old\",\n  \"n\": 1\n}"_s);
    // Details that are not an object are read as an empty one, so callers can look up keys without
    // checking the type first.
    EXPECT_EQ(detailsOf(Json{{"details", "text"}}), Json::object());
}

} // namespace
