#pragma once
// The selection box at the start of a card row: checked while the row's key is selected in the
// bank view's selection; a click toggles it (Shift extends from the anchor).
#include <QToolButton>

namespace kv {

class DocSelection;

class BankRowCheck : public QToolButton {
    Q_OBJECT
public:
    BankRowCheck(DocSelection& selection, QString key, QWidget* parent = nullptr);
    const QString& key() const { return m_key; }
    static constexpr int kSize = 18;

private:
    void sync();

    DocSelection& m_selection;
    QString m_key;
};

} // namespace kv
