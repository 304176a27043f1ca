#include "widgets/Messages.h"

#include <QMessageBox>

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
    QMessageBox box(QMessageBox::Information, kQuestionTitle, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setButtonText(QMessageBox::Yes, QStringLiteral("是(&Y)"));
    box.setButtonText(QMessageBox::No, QStringLiteral("否(&N)"));
    return box.exec() == QMessageBox::Yes;
}

} // namespace qv::ui::messages
