// A user e-mails a document from the documents tab with the keyboard: a row unfolded, "Send
// by e-mail" in its details, a recipient typed, a message, Send; the window reports the mail
// and the service received the document's id and the typed address.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace kv::e2e {
namespace {

// The current and unfolded rows of the documents tab's last "documents shown" line past `after`.
struct MailDocsLine {
    QString current;
    QString expanded;
    int rows = -1;
};

MailDocsLine mailLastDocsLine(const Program& program, qsizetype after)
{
    static const QRegularExpression shown(
        QStringLiteral("kv\\.ui: documents shown (\\d+) .* current (\\S+) \\S+ expanded (\\S+) "));
    MailDocsLine out;
    const QStringList lines = program.logLines();
    for (qsizetype i = after; i < lines.size(); ++i)
        if (const auto m = shown.match(lines.at(i)); m.hasMatch()) {
            out.rows = m.captured(1).toInt();
            out.current = m.captured(2);
            out.expanded = m.captured(3);
        }
    return out;
}

class MailJourney : public ProgramTest {};

TEST_F(MailJourney, AUserSendsADocumentByEmailWithTheKeyboard)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());

    // The documents tab; Down picks the first row, Return unfolds its details.
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(waitUntil([&] { return mailLastDocsLine(*program, before).rows > 0; })) << "no documents shown";
    before = program->logCount();
    desktop.key(QStringLiteral("Down"));
    QString row;
    ASSERT_TRUE(waitUntil([&] {
        row = mailLastDocsLine(*program, before).current;
        return !row.isEmpty() && row != QStringLiteral("none");
    })) << "Down picked no row";
    before = program->logCount();
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return mailLastDocsLine(*program, before).expanded == row; }))
        << "Return did not unfold the row";

    // "Send by e-mail" in the details opens the dialog with the keyboard in the "to" field.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("mailButton"), 400)) << "Tab never reached the mail button";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened .*SendDocumentsDialog"), before))
        << "no e-mail dialog; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus .*mailToInput"), before))
        << "the recipients field did not take the keyboard";
    desktop.type(QStringLiteral("anne.martin@example.be "));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("mailMessage"), 10)) << "Tab never reached the message";
    desktop.type(QStringLiteral("Voici la facture."));
    desktop.screenshot(QStringLiteral("mail-01-dialog"));

    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("mailSend"), 10)) << "Tab never reached Send";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: mail success shown"), before))
        << "no success message; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: route closed .*SendDocumentsDialog"), before));
    desktop.screenshot(QStringLiteral("mail-02-sent"));

    // What the service received: the typed address and the unfolded document.
    const nlohmann::json sent = service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                                              "/companies/" + dossier.toStdString() + "/mail/documents");
    ASSERT_TRUE(sent.is_object() && sent["data"].size() == 1) << sent.dump();
    const nlohmann::json& body = sent["data"][0]["body"];
    EXPECT_EQ(body["to"], nlohmann::json::array({"anne.martin@example.be"}));
    EXPECT_EQ(body["message"], "Voici la facture.");
    EXPECT_EQ(body["document_ids"], nlohmann::json::array({row.toLongLong()}));
}

} // namespace
} // namespace kv::e2e
