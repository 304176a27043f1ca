// Text helpers: the sanitisers, mnemonic codes, code levels.

#include "common/CodeLevels.h"
#include "common/Pinyin.h"
#include "common/TextRules.h"
#include "common/TextSanitizer.h"

#include <QTest>

class TstText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sanitizers_data();
    void sanitizers();
    void pinyin_data();
    void pinyin();
    void codeLevels_data();
    void codeLevels();
    void textRules_data();
    void textRules();
};

void TstText::sanitizers_data()
{
    // Each row gives an input, the expected sanitizeText result and the expected sanitizePassword
    // result.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("password");
    QTest::newRow("example") << "it's 50% (net)" << "it‘s 50％ （net）" << "it‘s 50％ (net)";
    // The text sanitiser drops *, /, ^ and `, while the password one keeps /.
    QTest::newRow("dropped") << "a*b/c^d`e" << "abcde" << "ab/cde";
    // Both map these ASCII marks to full-width forms, except that the password one keeps + and -;
    // # is left as it is in both.
    QTest::newRow("all others") << "?.!$&,+-@~\"#" << "？。！￥＆，＋－＠～“#" << "？。！￥＆，+-＠～“#";
    // Chinese characters pass unchanged; only the ASCII hyphen changes, and only in text.
    QTest::newRow("chinese untouched") << "现金-人民币" << "现金－人民币" << "现金-人民币";
    // Every ASCII single quote becomes ‘ in both results, so neither keeps an ASCII quote.
    QTest::newRow("sql quote") << "x' or '1'='1" << "x‘ or ‘1‘=‘1" << "x‘ or ‘1‘=‘1";
}

void TstText::sanitizers()
{
    QFETCH(QString, input);
    QTEST(qv::sanitizeText(input), "text");
    QTEST(qv::sanitizePassword(input), "password");
}

void TstText::pinyin_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cash") << "现金" << "XJ";
    // Digits pass through, each Chinese character gives its initial, and letters are upper-cased.
    QTest::newRow("digits kept") << "1001银行存款" << "1001YXCK";
    QTest::newRow("receivables") << "应收账款" << "YSZK";
    // The hyphen and the 1 after it vanish, giving AB2. A hyphen at the very end simply
    // disappears.
    QTest::newRow("hyphen takes the next byte") << "ab-12" << "AB2";
    QTest::newRow("trimmed") << "  工会经费 " << "GHJF";
    // 鑫 gives an empty result, so a character without an entry is dropped rather than kept.
    QTest::newRow("second-level character yields nothing") << "鑫" << "";
    QTest::newRow("full-width bracket pair") << "（工会）" << "GH";
    QTest::newRow("lower case letters") << "abc" << "ABC";
    QTest::newRow("trailing odd byte") << "A-" << "A";
    QTest::newRow("empty") << "" << "";
}

void TstText::pinyin()
{
    QFETCH(QString, input);
    QTEST(qv::pinyinInitials(input), "expected");
}

void TstText::codeLevels_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("ancestors");
    // Default levels start with three characters and add two per level: 101, 10101, up to 13
    // characters at level 6.
    QTest::newRow("level 1") << "101" << 1 << "" << QStringList{};
    QTest::newRow("level 2") << "10101" << 2 << "101" << QStringList{"101"};
    QTest::newRow("level 3") << "1010101" << 3 << "10101" << QStringList{"101", "10101"};
    QTest::newRow("level 6") << "1010101010101" << 6 << "10101010101"
                             << QStringList{"101", "10101", "1010101", "101010101", "10101010101"};
    // 1010 lies between boundaries: level 0 and no parent, yet ancestors still lists each boundary
    // prefix shorter than the code, here 101.
    QTest::newRow("off boundary") << "1010" << 0 << "" << QStringList{"101"};
    // 14 characters go past level 6: level 0, with all six prefixes as ancestors.
    QTest::newRow("too long") << "10101010101010" << 0 << "" << QStringList{"101", "10101", "1010101", "101010101",
                                                                              "10101010101", "1010101010101"};
}

void TstText::codeLevels()
{
    QFETCH(QString, code);
    const qv::CodeLevels levels;
    QTEST(levels.levelOf(code), "level");
    QTEST(levels.parentOf(code), "parent");
    QTEST(levels.ancestorsOf(code), "ancestors");
}

void TstText::textRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("symbols");
    QTest::addColumn<QString>("message");
    // One code point stored as a surrogate pair, that is two QChars.
    const QString emoji = QStringLiteral("😀");
    QTest::newRow("four characters") << "工会经费" << true << "";
    QTest::newRow("at the limit") << QString(8, QChar(u'字')) << false << "";
    QTest::newRow("one too many") << QString(9, QChar(u'字')) << false << "名称不能超过8个字！";
    // Eight emoji are 16 QChars but pass, so the limit counts code points.
    QTest::newRow("emoji count once") << emoji.repeated(8) << false << "";
    QTest::newRow("nine emoji") << emoji.repeated(9) << false << "名称不能超过8个字！";
    // left(1) keeps only the high surrogate, which is refused as incomplete.
    QTest::newRow("half an emoji") << "经费" + emoji.left(1) << false << "名称含有不完整的字符！";
    QTest::newRow("line break") << "工会\n经费" << false << "名称不能含有换行或控制字符！";
    QTest::newRow("carriage return") << "工会\r" << false << "名称不能含有换行或控制字符！";
    QTest::newRow("tab") << "a\tb" << false << "名称不能含有换行或控制字符！";
    // U+2028 is refused like a line break.
    QTest::newRow("line separator") << QString("a") + QChar(0x2028) << false << "名称不能含有换行或控制字符！";
    QTest::newRow("symbol allowed") << "A-(B)" << false << "";
    // With RefuseSymbols the same text is refused, and the message names -, the first refused
    // symbol.
    QTest::newRow("symbol refused") << "A-(B)" << true << "名称不能含有字符“-”！";
    QTest::newRow("at sign refused") << "a@b" << true << "名称不能含有字符“@”！";
    QTest::newRow("colon passes") << "甲:乙" << true << "";
}

void TstText::textRules()
{
    QFETCH(QString, text);
    QFETCH(bool, symbols);
    QFETCH(QString, message);
    // 名称 is the label that each message names, and 8 is the largest count allowed.
    const qv::Outcome o = qv::textrules::checkText(text, QStringLiteral("名称"), 8,
                                                   symbols ? qv::textrules::RefuseSymbols : qv::textrules::NoFlags);
    QCOMPARE(o.message, message);
    // Across all rows, ok is true exactly when no message is returned, so no accepted row here
    // carries a warning.
    QCOMPARE(o.ok, message.isEmpty());
}

QTEST_GUILESS_MAIN(TstText)
#include "tst_text.moc"
