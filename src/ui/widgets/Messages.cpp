#include "widgets/Messages.h"

#include <QMessageBox>
#include <QPushButton>

namespace qv::ui::messages {

namespace {

Answerer &answerer()
{
    static Answerer instance;
    return instance;
}

const QString kInfoTitle = QStringLiteral("系统提示");
const QString kQuestionTitle = QStringLiteral("信息提醒");

} // namespace

void setAnswerer(Answerer a) { answerer() = std::move(a); }
void clearAnswerer() { answerer() = nullptr; }

void info(QWidget *parent, const QString &text)
{
    if (answerer()) {
        answerer()({Kind::Information, kInfoTitle, text});
        return;
    }
    QMessageBox::information(parent, kInfoTitle, text, QMessageBox::Ok);
}

void error(QWidget *parent, const QString &text)
{
    if (answerer()) {
        answerer()({Kind::Information, kInfoTitle, text});
        return;
    }
    QMessageBox::warning(parent, kInfoTitle, text, QMessageBox::Ok);
}

bool ask(QWidget *parent, const QString &text)
{
    if (answerer())
        return answerer()({Kind::Question, kQuestionTitle, text});
    QMessageBox box(QMessageBox::Information, kQuestionTitle, text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace qv::ui::messages
