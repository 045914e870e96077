/*
 * Gives tests a widget that is also a dockable editor, steered and read through public fields. The
 * text feeds the title, the saved data and the dirty flag at once, so an editor with an empty text
 * is clean and one letter makes it dirty. A discard question either goes on to the kit's own code
 * or is counted and answered with the prepared text, after the gate if there is one.
 */
#pragma once
// A dockable editor for the tests: its draft is a text, its question is answered by the test.
#include <QWidget>

#include <functional>

#include "kit/dock/minimizable_editor.h"
#include "util/async.h"

namespace kvtest {

class FakeEditor : public QWidget, public kv::MinimizableEditor {
public:
    FakeEditor(kv::SheetDock& dock, QString id, QString token = QStringLiteral("tokA"), QWidget* parent = nullptr)
        : QWidget(parent), kv::MinimizableEditor(&dock), m_id(std::move(id)), m_token(std::move(token))
    {}

    QString text;
    int minimizedCalls = 0;
    std::function<void()> whenMinimized;
    // Answers the question; unset → the kit's own dialog.
    std::shared_ptr<kv::Gate> questionGate;
    QString answer;
    int questions = 0;

    QString dockId() const override { return m_id; }
    QString dockKind() const override { return QStringLiteral("customer_invoice"); }
    QString dockTitle() const override { return QStringLiteral("Sales invoice · ") + text; }
    QString dockCompanyToken() const override { return m_token; }
    QString dockCompanyCode() const override { return QStringLiteral("ACME"); }
    kv::Json dockData() const override { return kv::Json{{"text", text.toStdString()}}; }
    bool dockDirty() const override { return !text.isEmpty(); }
    void onMinimized() override
    {
        // Counted before the callback runs, so the callback already sees the new number.
        ++minimizedCalls;
        if (whenMinimized)
            whenMinimized();
    }
    QWidget* dockWidget() override { return this; }

    bool useKitQuestion = false;

protected:
    QCoro::Task<QString> askDiscard(QString title) override
    {
        if (useKitQuestion) {
            const QString kit = co_await kv::MinimizableEditor::askDiscard(title);
            co_return kit;
        }
        ++questions;
        // Gate and answer are copied before the wait: a test that changes them meanwhile affects
        // the next question, not this one, and the copied pointer keeps the gate alive until the
        // wait ends.
        std::shared_ptr<kv::Gate> gate = questionGate;
        const QString given = answer;
        if (gate)
            co_await gate->wait(std::chrono::milliseconds(5000));
        co_return given;
    }

private:
    QString m_id;
    QString m_token;
};

} // namespace kvtest
