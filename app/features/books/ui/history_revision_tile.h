#pragma once
// One recorded change in a list: its action, the record, who, when and from where (when the
// meta line is on), the field changes it unfolds to, and the revert of that one change.
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

#include "models/history.h"

class QPushButton;
class QVariantAnimation;
class QLabel;

namespace kv {

class ApiClient;

class RevisionTile : public QWidget {
    Q_OBJECT
public:
    // `zone`: the signed-in user's time zone, in which the revision's time shows.
    RevisionTile(HistoryRevision revision, ApiClient& api, DossierToken company, std::function<void()> afterRevert,
                 bool showMeta, QString zone, QWidget* parent = nullptr);

    const HistoryRevision& revision() const { return m_revision; }
    bool expanded() const { return m_expanded; }
    bool expandable() const { return !m_revision.changes.empty(); }
    void setExpanded(bool expanded);
    QPushButton* revertButton() const { return m_revert; }
    QWidget* changesArea() const { return m_area; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* buildChanges();
    QCoro::Task<void> revert();

    HistoryRevision m_revision;
    ApiClient& m_api;
    DossierToken m_company;
    std::function<void()> m_afterRevert;
    bool m_expanded = false;
    QPushButton* m_revert = nullptr;
    QLabel* m_chevron = nullptr;
    QWidget* m_area = nullptr;
    QWidget* m_changes = nullptr;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace kv
