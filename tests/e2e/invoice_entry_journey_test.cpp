// The admin enters a purchase invoice through the real window: the supplier picked from its
// suggestions, a 6 % line and a 21 % line typed and chosen with the keyboard, the second line
// added with the mouse, the VAT summary balanced against the paper total, saved with Ctrl+S and
// found in the entries register. Then a second invoice is minimised half-typed, the program quits
// and starts again, and that invoice is finished from the dock. What the form shows is read from
// its "kv.ui: invoice ..." lines; what it sent, from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace kv::e2e {
namespace {

// What the dossier offers for a purchase, as the service sends it to the form.
struct PurchaseChoices {
    std::string supplierPrefix;        // typed into the party field
    std::vector<std::int64_t> codeIds; // the select's items after "(sans TVA)", in order
    std::int64_t sixId = 0;            // the 6 % purchase code
    std::int64_t twentyOneId = 0;      // the 21 % purchase code
    std::int64_t defaultOf604 = 0;     // the code account 604000 brings
    std::int64_t defaultOf610 = 0;     // the code account 610000 brings
};

class InvoiceEntryJourney : public ProgramTest {
protected:
    PurchaseChoices choicesOf(const QString& dossier)
    {
        const std::string user = kAdmin.toStdString();
        const std::string password = kPassword.toStdString();
        const std::string base = "/companies/" + dossier.toStdString();
        PurchaseChoices out;
        // Each answer is held while its rows are read: the rows are references into it.
        const nlohmann::json codes = service.getAs(user, password, base + "/vat-codes");
        const nlohmann::json accounts = service.getAs(user, password, base + "/accounts?postable=1");
        const nlohmann::json parties = service.getAs(user, password, base + "/third-parties");
        for (const auto& code : listRows(codes)) {
            if (code.value("direction", std::string()) != "purchase")
                continue;
            const std::int64_t id = code.value("id", std::int64_t(0));
            out.codeIds.push_back(id);
            const nlohmann::json& rateField = code.contains("rate") ? code["rate"] : code;
            const std::string rate = rateField.is_string() ? rateField.get<std::string>() : rateField.dump();
            if (rate == "6" || rate.rfind("6.0", 0) == 0)
                out.sixId = id;
            if (rate == "21" || rate.rfind("21.0", 0) == 0)
                out.twentyOneId = id;
        }
        for (const auto& account : listRows(accounts)) {
            const std::string number = account.value("number", std::string());
            const nlohmann::json& code = account.contains("default_vat_code") ? account["default_vat_code"] : account;
            const std::int64_t id = code.is_object() ? code.value("id", std::int64_t(0)) : 0;
            if (number == "604000")
                out.defaultOf604 = id;
            if (number == "610000")
                out.defaultOf610 = id;
        }
        for (const auto& party : listRows(parties)) {
            if (party.value("type", std::string()) != "supplier")
                continue;
            // The plain-letter start of the name: what xdotool types the same on every layout.
            std::string prefix;
            for (const char c : party.value("name", std::string())) {
                if (static_cast<unsigned char>(c) > 127 || prefix.size() >= 8)
                    break;
                prefix += c;
            }
            if (prefix.size() >= 3) {
                out.supplierPrefix = prefix;
                break;
            }
        }
        return out;
    }

    // The paper's date, typed into the date picker that Space opens on the invoice date.
    void typeInvoiceDate(const Program& program, const QString& day)
    {
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("invoiceDate"), 10)) << "Tab never reached the date";
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route opened date_picker"), before))
            << "no date picker";
        // The picker opens with the keyboard on its presets; its typed field follows them.
        qsizetype opened = before;
        const QStringList lines = program.logLines();
        while (opened < lines.size() && !lines.at(opened).contains(QStringLiteral("route opened date_picker")))
            ++opened;
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus "), opened + 1));
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("QLineEdit"), 12))
            << "Tab never reached the picker's field";
        desktop.key(QStringLiteral("ctrl+a"));
        desktop.type(day);
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route closed "), before)) << "the date was not taken";
    }

    // Moves the open select's highlight from the code `from` to the code `to`, then picks it.
    void pickCode(const PurchaseChoices& choices, std::int64_t from, std::int64_t to)
    {
        const auto at = [&](std::int64_t id) {
            const auto it = std::find(choices.codeIds.begin(), choices.codeIds.end(), id);
            return it == choices.codeIds.end() ? -1 : int(it - choices.codeIds.begin());
        };
        const int steps = at(to) - at(from);
        for (int i = 0; i < std::abs(steps); ++i)
            desktop.key(steps > 0 ? QStringLiteral("Down") : QStringLiteral("Up"));
        desktop.key(QStringLiteral("Return"));
    }

    // Puts the keyboard in the next field named `name` (Tab) and replaces its text.
    void typeInto(const Program& program, const QString& name, const QString& text)
    {
        ASSERT_TRUE(tabUntilFocused(program, name, 60)) << "Tab never reached " << name.toStdString();
        desktop.key(QStringLiteral("ctrl+a"));
        desktop.type(text);
    }

    // In the field with the keyboard, an account typed by its number and taken from the list.
    void pickAccount(const Program& program, int line, const QString& number)
    {
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("ctrl+a"));
        desktop.type(number);
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(
            program.waitForLog(QStringLiteral("kv\\.ui: invoice line %1 account %2").arg(line).arg(number), before))
            << "account " << number.toStdString() << " was not taken on line " << line;
    }

    // The supplier typed into the party field (which has the keyboard) and taken from its suggestions.
    QString pickSupplier(const Program& program, const PurchaseChoices& choices)
    {
        const qsizetype before = program.logCount();
        desktop.type(QString::fromStdString(choices.supplierPrefix));
        desktop.key(QStringLiteral("Down"));
        desktop.key(QStringLiteral("Return"));
        EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: invoice party \\d+"), before))
            << "no supplier was taken from the suggestions";
        return lastLogCapture(program, QStringLiteral("kv\\.ui: invoice party (\\d+)"), before);
    }

    // Ctrl+Shift+I: the invoice tab with its form loaded; the keyboard waits in the party field.
    void openInvoiceTab(const Program& program, int lines)
    {
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("ctrl+shift+i"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: workspace tab invoice$"), before))
            << "Ctrl+Shift+I did not show the invoice tab";
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: invoice form shown lines %1").arg(lines), before))
            << "the invoice form never showed with " << lines << " line(s)";
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus invoiceParty"), before))
            << "the party field did not take the keyboard";
    }

    std::vector<nlohmann::json> invoiceBodies(const QString& dossier) const
    {
        std::vector<nlohmann::json> out;
        const std::string path = "/v1/companies/" + dossier.toStdString() + "/entries/invoice";
        for (const LoggedRequest& request : service.requests())
            if (request.method == "POST" && request.path == path)
                out.push_back(nlohmann::json::parse(request.raw.value("body", std::string("null")), nullptr, false));
        return out;
    }
};

TEST_F(InvoiceEntryJourney, ThePurchaseInvoiceIsBalancedSavedAndFoundAndAMinimisedOneIsFinishedAfterARestart)
{
    auto program = start({}, QStringLiteral("invoice-first"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Boulangerie"));
    ASSERT_FALSE(dossier.isEmpty());
    const PurchaseChoices choices = choicesOf(dossier);
    ASSERT_FALSE(choices.supplierPrefix.empty()) << "the dossier has no supplier";
    ASSERT_NE(choices.sixId, 0) << "no 6 % purchase code";
    ASSERT_NE(choices.twentyOneId, 0) << "no 21 % purchase code";
    ASSERT_NE(choices.defaultOf604, 0) << "account 604000 brings no VAT code";

    ASSERT_NO_FATAL_FAILURE(openInvoiceTab(*program, 1));
    const QString party = pickSupplier(*program, choices);
    ASSERT_FALSE(party.isEmpty());
    // The seeded books cover past years only: the date comes from the paper, not from today.
    ASSERT_NO_FATAL_FAILURE(typeInvoiceDate(*program, QStringLiteral("14/11/2025")));
    typeInto(*program, QStringLiteral("invoiceReference"), QStringLiteral("F-2026-117"));

    // Line 1: goods at 6 %, which the account does not bring: chosen in the select.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("invoiceLineAccount"), 60));
    ASSERT_NO_FATAL_FAILURE(pickAccount(*program, 1, QStringLiteral("604000")));
    typeInto(*program, QStringLiteral("invoiceLineAmount"), QStringLiteral("100,004"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("invoiceLineVatCode"), 5));
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus .*SelectPanel"), before))
        << "Space did not open the VAT select";
    pickCode(choices, choices.defaultOf604, choices.sixId);
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: invoice line 1 vat \\S*6\\b"), before))
        << "the 6 % code was not chosen on line 1";

    // Line 2, added with the mouse: services at 21 %, the account's own code.
    const QString addLine = lastLogCapture(*program, QStringLiteral("kv\\.ui: invoice addLine at (\\d+ \\d+)"), 0);
    ASSERT_FALSE(addLine.isEmpty()) << "the add-line button never showed";
    before = program->logCount();
    desktop.click(addLine.section(u' ', 0, 0).toInt(), addLine.section(u' ', 1, 1).toInt());
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus .*invoiceLineAccount"), before))
        << "the new line's account did not take the keyboard";
    ASSERT_NO_FATAL_FAILURE(pickAccount(*program, 2, QStringLiteral("610000")));
    typeInto(*program, QStringLiteral("invoiceLineAmount"), QStringLiteral("1 000"));

    // The paper total: 100.00 + 6.00 + 1000.00 + 210.00, typed with a third decimal.
    before = program->logCount();
    typeInto(*program, QStringLiteral("invoiceTotal"), QStringLiteral("1316,004"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: invoice summary codes \\S+ to_allocate Soldé"), before))
        << "the summary does not show Soldé; last: "
        << lastLogCapture(*program, QStringLiteral("kv\\.ui: invoice summary (.*)"), 0).toStdString();
    const QString summary = lastLogCapture(*program, QStringLiteral("kv\\.ui: invoice summary codes (\\S+)"), 0);
    EXPECT_EQ(summary.split(u',').size(), 2) << summary.toStdString();
    desktop.screenshot(QStringLiteral("invoice-01-balanced"));

    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: invoice (saved|save refused)"), before));
    ASSERT_TRUE(program->logged(QStringLiteral("kv\\.ui: invoice saved "), before)) << "the save was refused";
    std::vector<nlohmann::json> bodies = invoiceBodies(dossier);
    ASSERT_EQ(bodies.size(), 1u);
    const nlohmann::json& lines = bodies[0]["lines"];
    ASSERT_EQ(lines.size(), 2u) << bodies[0].dump();
    EXPECT_EQ(lines[0].value("amount", std::string()), "100.00");
    EXPECT_EQ(lines[0].value("vat_code_id", std::int64_t(0)), choices.sixId);
    EXPECT_EQ(lines[1].value("amount", std::string()), "1000.00");
    EXPECT_EQ(lines[1].value("vat_code_id", std::int64_t(0)), choices.twentyOneId);
    EXPECT_EQ(bodies[0].value("reference", std::string()), "F-2026-117");
    EXPECT_EQ(bodies[0].value("entry_date", std::string()), "2025-11-14");
    EXPECT_EQ(bodies[0].value("third_party_id", std::int64_t(0)), party.toLongLong());

    // The entries register finds it by its supplier's number.
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+2"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab entries$"), before));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: entries shown [1-9]"), before));
    before = program->logCount();
    ASSERT_TRUE(findWithCtrlF(*program, QStringLiteral("entriesSearch")));
    desktop.type(QStringLiteral("F-2026-117"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: entries shown 1$"), before))
        << "the register does not show the saved invoice alone";
    desktop.screenshot(QStringLiteral("invoice-02-register"));

    // A second invoice, half-typed, goes to the dock.
    desktop.key(QStringLiteral("Escape"));
    ASSERT_NO_FATAL_FAILURE(openInvoiceTab(*program, 1));
    const QString secondParty = pickSupplier(*program, choices);
    ASSERT_NO_FATAL_FAILURE(typeInvoiceDate(*program, QStringLiteral("20/11/2025")));
    typeInto(*program, QStringLiteral("invoiceReference"), QStringLiteral("F-2026-118"));
    desktop.key(QStringLiteral("Tab"));
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+shift+m"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: invoice minimised"), before))
        << "Ctrl+Shift+M did not minimise the form";
    desktop.key(QStringLiteral("ctrl+q"));
    ASSERT_EQ(program->child().waitForExit(), 0);

    // Started again: the session comes back, and so does the draft, from its dock chip.
    program = start({}, QStringLiteral("invoice-second"));
    ASSERT_GT(waitForDossierList(*program), 0);
    program->focus();
    ASSERT_EQ(openFirstMatch(*program, QStringLiteral("Boulangerie")), dossier);
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("dock-chip-"), 200)) << "Tab never reached the dock chip";
    desktop.screenshot(QStringLiteral("invoice-03-dock"));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: invoice form shown lines 1"), before))
        << "the dock chip did not bring the invoice back";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus invoiceParty"), before));

    // Finished: one line at 6 %, saved.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("invoiceLineAccount"), 60));
    ASSERT_NO_FATAL_FAILURE(pickAccount(*program, 1, QStringLiteral("604000")));
    typeInto(*program, QStringLiteral("invoiceLineAmount"), QStringLiteral("50"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("invoiceLineVatCode"), 5));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus .*SelectPanel"), before));
    pickCode(choices, choices.defaultOf604, choices.sixId);
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: invoice line 1 vat \\S*6\\b"), before));
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: invoice (saved|save refused)"), before));
    ASSERT_TRUE(program->logged(QStringLiteral("kv\\.ui: invoice saved "), before)) << "the save was refused";
    bodies = invoiceBodies(dossier);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1].value("reference", std::string()), "F-2026-118") << "the draft's reference was lost";
    EXPECT_EQ(bodies[1].value("entry_date", std::string()), "2025-11-20") << "the draft's date was lost";
    EXPECT_EQ(bodies[1].value("third_party_id", std::int64_t(0)), secondParty.toLongLong())
        << "the draft's supplier was lost";
    ASSERT_EQ(bodies[1]["lines"].size(), 1u);
    EXPECT_EQ(bodies[1]["lines"][0].value("amount", std::string()), "50.00");
    EXPECT_EQ(bodies[1]["lines"][0].value("vat_code_id", std::int64_t(0)), choices.sixId);
    desktop.screenshot(QStringLiteral("invoice-04-second-saved"));

    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
