#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace qv::ui {

// The one seam every message box of the program goes through: information and refusals in
// a box titled "系统提示", questions as Yes/No titled "信息提醒". Tests install an answerer
// and read what would have been shown instead of getting a modal box.
namespace messages {

enum class Kind { Information, Question, QuestionWithCancel };

// The answer to a question that may also be called off.
enum class Answer { Yes, No, Cancel };

struct Shown {
    Kind kind;
    QString title;
    QString text;
};

// Information or refusal: OK button, information icon.
void info(QWidget *parent, const QString &text);
// An engine error or another failure: same box, warning icon.
void error(QWidget *parent, const QString &text);
// A question: true for Yes.
bool ask(QWidget *parent, const QString &text);
// A question with 是/否/取消 (Esc is 取消), titled "信息提醒" too.
Answer askOrCancel(QWidget *parent, const QString &text);

// With an answerer installed no box is shown: the answerer gets what would have been shown
// and returns the answer to a question (ignored for information).
using Answerer = std::function<bool(const Shown &)>;
void setAnswerer(Answerer answerer);
void clearAnswerer();
// Answers the questions with 取消; without it the answerer's true is 是 and false is 否.
using ChoiceAnswerer = std::function<Answer(const Shown &)>;
void setChoiceAnswerer(ChoiceAnswerer answerer);

} // namespace messages
} // namespace qv::ui
