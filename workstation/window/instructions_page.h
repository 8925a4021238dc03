// The help page: what the program does and how to use it.
#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

namespace Ui {
class InstructionsPage;
}

class InstructionsPage : public QWidget {
    Q_OBJECT

public:
    explicit InstructionsPage(QWidget *parent = nullptr);
    ~InstructionsPage() override;

    // Replaces the shipped text: each line followed by a blank one, in bold.
    void ShowHelp(const QStringList &lines);

private:
    std::unique_ptr<Ui::InstructionsPage> ui;
};
