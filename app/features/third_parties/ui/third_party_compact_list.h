#pragma once
// The parties as a narrow window lists them: one card, a row per party painted by a delegate
// (only the rows in view), its name and marks over its code and VAT number, its balance and
// open items on the right. A dossier may hold thousands of parties: no row is a widget.
#include <QAbstractListModel>
#include <QListView>
#include <QSet>

#include <vector>

#include "features/third_parties/logic/third_party_list.h"
#include "models/third_party.h"

namespace kv {

class ThirdPartyCompactModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ThirdPartyCompactModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(std::vector<ThirdParty> parties, BalancesById balances, bool belgianDossier);
    // The marks of select mode change without a new list.
    void setSelection(bool selectMode, QSet<std::int64_t> selection);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const ThirdParty& at(int row) const { return m_parties[std::size_t(row)]; }
    std::optional<ThirdPartyBalance> balanceOf(int row) const;
    bool selectMode() const { return m_selectMode; }
    bool isSelected(int row) const { return m_selection.contains(at(row).id); }
    bool belgian() const { return m_belgian; }

    // What a row writes below the name: the code and, when there is one, the VAT number.
    QString detailText(int row) const;
    // The outstanding amount (0 without balance) and the open items, as the row writes them.
    QString amountText(int row) const;
    QString openItemsText(int row) const;

private:
    std::vector<ThirdParty> m_parties;
    BalancesById m_balances;
    bool m_belgian = false;
    bool m_selectMode = false;
    QSet<std::int64_t> m_selection;
};

class ThirdPartyCompactList : public QListView {
    Q_OBJECT
public:
    explicit ThirdPartyCompactList(QWidget* parent = nullptr);
    ThirdPartyCompactModel* rows() const { return m_model; }

Q_SIGNALS:
    // A row was tapped (clicked, or Return on it).
    void tapped(int row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThirdPartyCompactModel* m_model;
};

} // namespace kv
