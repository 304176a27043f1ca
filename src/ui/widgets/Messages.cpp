/*
 * Routes every message box of the program through one switch. If a test has installed an answerer,
 * each call hands that answerer a Shown (kind, title, text) and uses its return value; otherwise a
 * real modal QMessageBox is shown. The two answerers live in function-local statics, so they last
 * until clearAnswerer resets both.
 */
#include "widgets/Messages.h"

#include <QMessageBox>
#include <QPushButton>

namespace qv::ui::messages {

namespace {

// A function-local static, empty until setAnswerer, so testing it for true tells whether an
// answerer is installed.
Answerer &answerer()
{
    static Answerer instance;
    return instance;
}

const QString kInfoTitle = QStringLiteral("系统提示");
const QString kQuestionTitle = QStringLiteral("信息提醒");

ChoiceAnswerer &choiceAnswerer()
{
    static ChoiceAnswerer instance;
    return instance;
}

} // namespace

void setAnswerer(Answerer a) { answerer() = std::move(a); }
void setChoiceAnswerer(ChoiceAnswerer a) { choiceAnswerer() = std::move(a); }
void clearAnswerer()
{
    answerer() = nullptr;
    choiceAnswerer() = nullptr;
}

void info(QWidget *parent, const QString &text)
{
    if (answerer()) {
        // error reports the same Kind and title as info, so an answerer cannot tell the two apart;
        // only the real box differs, by icon.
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
    // The buttons are added by hand so their text is Chinese with keyboard accelerators. Any way
    // of closing the box other than clicking yes returns false.
    QMessageBox box(QMessageBox::Information, kQuestionTitle, text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

// The choice answerer is asked first because only it can answer Cancel. A plain answerer's bool
// maps only to Yes or No, so tests using it never get Cancel.
Answer askOrCancel(QWidget *parent, const QString &text)
{
    const Shown shown{Kind::QuestionWithCancel, kQuestionTitle, text};
    if (choiceAnswerer())
        return choiceAnswerer()(shown);
    if (answerer())
        return answerer()(shown) ? Answer::Yes : Answer::No;
    QMessageBox box(QMessageBox::Question, kQuestionTitle, text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    // A box closed without a click on yes or no, including by Esc through the escape button,
    // counts as Cancel.
    return box.clickedButton() == no ? Answer::No : Answer::Cancel;
}

} // namespace qv::ui::messages
