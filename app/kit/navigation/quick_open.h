#pragma once
// Opening a record that a list mentions by its id only, on the spot: the sheet of a third party,
// the zoom of a journal entry. QuickLink makes such a mention clickable.
//
// The sheet and the zoom dialog belong to the third-party screens; the caller hands in how to
// show them, so this kit does not depend on the screens.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>

#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/third_party.h"

namespace kv {

class DelayedTip;

// Reads the record a mention names: the owner's service call.
template <typename Record>
using ReadRecord = std::function<QCoro::Task<Record>()>;

// How the view that owns a record shows it; the feature that owns the view hands it in (this
// kit knows no feature). Shows the party's sheet for the dossier; completes when it closes.
using ShowThirdPartySheet = std::function<QCoro::Task<void>(QWidget* context, Company company, ThirdParty party)>;
// The zoom dialog's content for one entry of the dossier.
using MakeEntryZoom = std::function<QWidget*(DossierToken dossier, JournalEntry entry)>;

// Reads the party with `read`, then (while `context` is still shown) opens its sheet with `show`.
// A refusal written for the user (the service's) shows in a red bar and opens nothing; other
// failures are raised.
QCoro::Task<void> openThirdPartyById(QWidget* context, Company company, ReadRecord<ThirdParty> read,
                                     ShowThirdPartySheet show);
// Reads the entry with `read`, then (while `context` is still shown) shows the zoom dialog `zoom`
// makes; completes when the dialog closes. Failures as above.
QCoro::Task<void> openEntryById(QWidget* context, DossierToken dossier, ReadRecord<JournalEntry> read,
                                MakeEntryZoom zoom);

// A mention made clickable: with an action, the hand cursor, a tooltip after 500 ms, the accent
// colour and an underline on the child's text while hovered, and a click anywhere on it runs the
// action. Without an action the child shows unchanged.
class QuickLink : public QWidget {
    Q_OBJECT
public:
    QuickLink(QWidget* child, std::function<void()> action, QString tooltip = {}, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    bool isHovered() const { return m_hover; }
    DelayedTip* tip() const { return m_tip; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHover(bool hover);

    QPointer<QWidget> m_child;
    std::function<void()> m_action;
    QString m_tooltip;
    bool m_hover = false;
    bool m_pressed = false;
    DelayedTip* m_tip = nullptr;
};

} // namespace kv
