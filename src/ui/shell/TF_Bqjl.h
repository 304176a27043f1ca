#pragma once

#include <QDialog>

class QComboBox;
class QFontComboBox;
class QLineEdit;
class QTextCharFormat;
class QTextEdit;
class QToolButton;

namespace qv::ui {

// The notes pad: rich text shared by every operator and account set, kept in the data
// home as note.html and saved whenever the window closes.
class TF_Bqjl : public QDialog {
    Q_OBJECT
public:
    explicit TF_Bqjl(const QString &home, QWidget *parent = nullptr);

    static QString notePath(const QString &home);

    void btnSearchClick();
    void btnClockClick();
    void setColor(const QColor &color);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void mergeFormat(const QTextCharFormat &format);
    void syncControls();
    void save();

    QString m_home;
    QTextEdit *m_note;
    QLineEdit *m_word;
    QFontComboBox *m_fontName;
    QComboBox *m_fontSize;
    QToolButton *m_fontColor;
    QToolButton *m_bold;
    QToolButton *m_italic;
    QToolButton *m_underline;
};

} // namespace qv::ui
