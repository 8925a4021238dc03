/*
 * Shows the source product names in a modal list and returns the row the user confirms. Select
 * accepts, Cancel or closing the window rejects, and a double-click on a row accepts at once.
 */
#include "select_source_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

int RunSelectSourceDialog(const QStringList &productNames, int current, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QString::fromUtf8("SelectSourceDialog"));
    dialog.setWindowTitle(QString::fromUtf8("Select Source"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QString::fromUtf8("Sources:"), &dialog));
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QString::fromUtf8("SourceList"));
    list->addItems(productNames);
    // A current index outside the list leaves no row selected, so Select starts disabled.
    if (current >= 0 && current < list->count())
        list->setCurrentRow(current);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *select = buttons->addButton(QString::fromUtf8("Select"), QDialogButtonBox::AcceptRole);
    select->setObjectName(QString::fromUtf8("SelectButton"));
    select->setDefault(true);
    QPushButton *cancel = buttons->addButton(QString::fromUtf8("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::fromUtf8("CancelButton"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    // Select is enabled only while a row is current, so an accepted dialog normally carries a row.
    // The call below sets the starting state before any change signal fires.
    auto updateSelect = [list, select] { select->setEnabled(list->currentRow() >= 0); };
    QObject::connect(list, &QListWidget::currentRowChanged, &dialog, updateSelect);
    updateSelect();
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // The row index follows the order of productNames.
    return list->currentRow();
}
