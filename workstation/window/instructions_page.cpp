/*
 * Fills the help page's plain-text box with the given lines, replacing what it held before.
 */
#include "window/instructions_page.h"

#include "ui_instructions_page.h"

InstructionsPage::InstructionsPage(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::InstructionsPage>())
{
    ui->setupUi(this);
}

InstructionsPage::~InstructionsPage() = default;

void InstructionsPage::ShowHelp(const QStringList &lines)
{
    ui->MM_Help->clear();
    // Bold is set on the widget's font, so every line, including the blank ones, shows bold.
    QFont bold = ui->MM_Help->font();
    bold.setBold(true);
    ui->MM_Help->setFont(bold);
    for (const QString &line : lines) {
        ui->MM_Help->appendPlainText(line);
        ui->MM_Help->appendPlainText(QString());
    }
}
