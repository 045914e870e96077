#pragma once
// The details of one document, top to bottom: the lines table (with an account picker per
// line unless the document is booked), the files, the linked documents, the duplicates
// section, the warning about the third party, the accountant's trace and the footer with the
// dates, the totals and the actions. It is built once for one record and one state of the
// tab: whoever shows it builds it again when either changes.
#include <QAbstractButton>
#include <QWidget>

#include "models/document.h"

namespace kv {

class ActionsWrapLayout;
class DocumentActions;

class DocumentDetails : public QWidget {
    Q_OBJECT
public:
    DocumentDetails(DocumentActions& actions, ImportedDocument document, QWidget* parent = nullptr);
    const ImportedDocument& document() const { return m_document; }

private:
    QWidget* linesTable();
    // A muted title over a wrapping row of chips, the frame of the files and the links.
    struct ChipSection {
        QWidget* section = nullptr;
        QWidget* chips = nullptr;
        ActionsWrapLayout* wrap = nullptr;
    };
    ChipSection chipSection(const QString& objectName, const QString& titleKey);
    QWidget* filesRow();
    QWidget* linksSection();
    QWidget* duplicatesSection();
    QWidget* warningLine();
    QWidget* footer();

    DocumentActions& m_actions;
    ImportedDocument m_document;
};

// A small rounded chip with an icon and a one-line label: the files and links of a document.
class DetailsChip : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { file, link };
    DetailsChip(Look look, QIcon icon, QString label, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    // Without an action the chip only shows (no hand cursor, clicks do nothing).
    void setPressable(bool on);
    bool isPressable() const { return m_pressable; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    Look m_look;
    QIcon m_icon;
    QString m_label;
    bool m_pressable = false;
};

} // namespace kv
