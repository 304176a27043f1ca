// quorvane-cli sets add, modify and delete: the printed number and file, names stored safely,
// the refusals of a delete, the books a restore kept, and the rights of the catalog window.

#include "CliRun.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = qv::test::CliRun;

Run cli(const QString &home, const QStringList &args) { return qv::test::runCli(home, "2015-06-20", args); }

QStringList addArgs(const QString &name)
{
    return {"sets", "add", name, "--unit", "第二纺织厂工会", "--short", "纺织工会", "--manager", "赵会计"};
}

// The catalog line of a set file, split in its fields (number, name, file, unit, short name, start).
QStringList catalogLine(const QString &home, const QString &dbName)
{
    const Run r = cli(home, {"sets"});
    for (const QString &line : r.out.split('\n', Qt::SkipEmptyParts))
        if (line.split('\t').value(2) == dbName)
            return line.split('\t');
    return {};
}

// The first row of a query on a set file of the data home, its fields joined by '|' (empty when
// no row); a statement that returns no rows gives empty too.
QString onSet(const QString &home, const QString &file, const QString &sql)
{
    QString out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "cli_sets_file");
        db.setDatabaseName(home + "/data/" + file);
        if (db.open()) {
            QSqlQuery q(db);
            if (!q.exec(sql))
                out = "failed: " + sql;
            else if (q.next()) {
                QStringList fields;
                for (int i = 0; i < q.record().count(); ++i)
                    fields << q.value(i).toString();
                out = fields.join('|');
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("cli_sets_file");
    return out;
}

const QString kAccount =
    "select u_pwd,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz from zw_user where u_name='中心会计'";

} // namespace

class TstCliSets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addPrintsNumberAndFile();
    void addRefusals_data();
    void addRefusals();
    void modifyKeepsNamesNotGiven();
    void deleteRefusals_data();
    void deleteRefusals();
    void deleteRemovesTheFile();
    void keptCopiesAreListedAndDeleted();
    void needsTheCatalogRight();
    void copyOperatorIntoSets();
    void copyOperatorRefusals();
};

void TstCliSets::addPrintsNumberAndFile()
{
    QTemporaryDir dir;
    Run r = cli(dir.path(), addArgs("一号帐套"));
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("100001\tcwgl_100001.mdb\n"));
    r = cli(dir.path(), addArgs("二号帐套") << "--levels" << "4,2,2,2,2,2" << "--start" << "2016-01-01" << "--currency"
                                             << "JPY");
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("100002\tcwgl_100002.mdb\n"));
    QCOMPARE(catalogLine(dir.path(), "cwgl_100002.mdb"),
             (QStringList{"100002", "二号帐套", "cwgl_100002.mdb", "第二纺织厂工会", "纺织工会", "2016-01-01"}));
    // Without --start the set starts on the first day of the working month.
    QCOMPARE(catalogLine(dir.path(), "cwgl_100001.mdb").value(5), QStringLiteral("2015-06-01"));
    // The new set takes logins at once.
    r = cli(dir.path(), {"--set", "cwgl_100002.mdb", "whoami"});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains("cwgl_100002.mdb"), qPrintable(r.out));
}

void TstCliSets::addRefusals_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("currency") << QStringList{"--currency", "EUR"} << 1 << "本位币代码只能是 RMB、USD、GBP、JPY！";
    QTest::newRow("level length") << QStringList{"--levels", "3,2,2,2,2,1"} << 1
                                  << "科目级长：第一级应为3到9位，第二到六级应为2到9位！";
    QTest::newRow("five levels") << QStringList{"--levels", "3,2,2,2,2"} << 2 << "科目级长“3,2,2,2,2”无效";
    QTest::newRow("start date") << QStringList{"--start", "2015-13-01"} << 1 << "帐套启用日期“2015-13-01”无效";
    QTest::newRow("empty manager") << QStringList{"--manager", " "} << 1 << "财务负责人必须填写！";
}

void TstCliSets::addRefusals()
{
    QFETCH(QStringList, extra);
    QFETCH(int, code);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // An option given again replaces the default one.
    QStringList args = addArgs("坏帐套");
    for (int i = 0; i + 1 < extra.size(); i += 2) {
        const qsizetype at = args.indexOf(extra.at(i));
        if (at >= 0)
            args[at + 1] = extra.at(i + 1);
        else
            args << extra.at(i) << extra.at(i + 1);
    }
    const Run r = cli(dir.path(), args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(QDir(dir.path() + "/data").entryList({"cwgl_*"}, QDir::Files), QStringList());
    QCOMPARE(cli(dir.path(), {"sets"}).out.count('\n'), 1);
}

void TstCliSets::modifyKeepsNamesNotGiven()
{
    QTemporaryDir dir;
    QCOMPARE(cli(dir.path(), addArgs("旧名")).code, 0);
    Run r = cli(dir.path(), {"sets", "modify", "cwgl_100001.mdb", "--name", "O'Neil工会帐套", "--short", "新简称"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("帐套修改成功！"));
    QCOMPARE(catalogLine(dir.path(), "cwgl_100001.mdb").mid(0, 5),
             (QStringList{"100001", "O‘Neil工会帐套", "cwgl_100001.mdb", "第二纺织厂工会", "新简称"}));
    r = cli(dir.path(), {"sets", "modify", "cwgl_100009.mdb", "--name", "x"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("帐套目录中没有帐套“cwgl_100009.mdb”！"));
    r = cli(dir.path(), {"sets", "modify", "cwgl_100001.mdb", "--unit", ""});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("单位名称必须填写！"));
}

void TstCliSets::deleteRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("open set") << QStringList{"--set", "cwgl_100001.mdb", "sets", "delete", "cwgl_100001.mdb"}
                              << "当前正在使用的帐套不能删除！";
    QTest::newRow("built-in set") << QStringList{"--set", "cwgl_100001.mdb", "sets", "delete", "cwgl.mdb"}
                                  << "系统内置帐套不能删除！";
    QTest::newRow("not listed") << QStringList{"sets", "delete", "cwgl_100007.mdb"}
                                << "帐套目录中没有帐套“cwgl_100007.mdb”！";
}

void TstCliSets::deleteRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QCOMPARE(cli(dir.path(), addArgs("留下")).code, 0);
    const Run r = cli(dir.path(), args);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(QFileInfo::exists(dir.path() + "/data/cwgl_100001.mdb"));
    QVERIFY(QFileInfo::exists(dir.path() + "/data/cwgl.mdb"));
    QCOMPARE(cli(dir.path(), {"sets"}).out.count('\n'), 2);
}

void TstCliSets::deleteRemovesTheFile()
{
    QTemporaryDir dir;
    QCOMPARE(cli(dir.path(), addArgs("删掉")).code, 0);
    const Run r = cli(dir.path(), {"sets", "delete", "cwgl_100001.mdb"});
    QCOMPARE(r.code, 0);
    QVERIFY(!QFileInfo::exists(dir.path() + "/data/cwgl_100001.mdb"));
    QVERIFY(catalogLine(dir.path(), "cwgl_100001.mdb").isEmpty());
}

// A restore keeps the books it replaced beside them; `sets kept` lists them and `sets kept-delete`
// deletes one by its bare name, and nothing else in the data folder.
void TstCliSets::keptCopiesAreListedAndDeleted()
{
    QTemporaryDir dir;
    QCOMPARE(cli(dir.path(), {"init"}).code, 0);
    QCOMPARE(cli(dir.path(), {"sets", "kept"}).out, QString());
    const Run backup = cli(dir.path(), {"backup"});
    QCOMPARE(backup.code, 0);
    const QString backupFile = backup.out.split('\n', Qt::SkipEmptyParts).last();
    const Run restore = cli(dir.path(), {"restore", backupFile});
    QCOMPARE(restore.code, 0);
    const QString keptFile = restore.out.split('\n', Qt::SkipEmptyParts).last();
    const QFileInfo kept(keptFile);
    QCOMPARE(kept.absolutePath(), QFileInfo(dir.path() + "/data").absoluteFilePath());
    QVERIFY(kept.exists());

    // The set, when the restore replaced it (the stamp in the file's name), size, file.
    const QStringList fields = cli(dir.path(), {"sets", "kept"}).out.trimmed().split('\t');
    QCOMPARE(fields.size(), 4);
    QCOMPARE(fields.at(0), QStringLiteral("cwgl.mdb"));
    const QString stamp = kept.completeBaseName().right(17); // yy_MM_dd_hh_mm_ss
    QCOMPARE(fields.at(1), "20" + stamp.left(2) + '-' + stamp.mid(3, 2) + '-' + stamp.mid(6, 2) + ' ' +
                               stamp.mid(9, 2) + ':' + stamp.mid(12, 2) + ':' + stamp.mid(15, 2));
    QCOMPARE(fields.at(2), QString::number(kept.size()));
    QCOMPARE(QFileInfo(fields.at(3)).absoluteFilePath(), kept.absoluteFilePath());

    // Only a kept copy of the data folder is deleted.
    for (const QString &other : {QStringLiteral("cwgl.mdb"), backupFile, QStringLiteral("codeinfo.dll")}) {
        const Run refused = cli(dir.path(), {"sets", "kept-delete", other});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains("不是恢复前保存的帐套副本"), qPrintable(refused.err));
    }
    QVERIFY(QFileInfo::exists(dir.path() + "/data/cwgl.mdb"));
    QVERIFY(QFileInfo::exists(backupFile));
    const Run deleted = cli(dir.path(), {"sets", "kept-delete", kept.fileName()});
    QCOMPARE(deleted.code, 0);
    QVERIFY(!QFileInfo::exists(keptFile));
    QCOMPARE(cli(dir.path(), {"sets", "kept"}).out, QString());
    const Run again = cli(dir.path(), {"sets", "kept-delete", kept.fileName()});
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.contains("找不到文件"), qPrintable(again.err));
}

void TstCliSets::needsTheCatalogRight()
{
    QTemporaryDir dir;
    QCOMPARE(cli(dir.path(), {"init"}).code, 0);
    QVERIFY(qv::test::execOnBooks(dir.path(), "update zw_user set u_xtsz='0111111111111111'"));
    for (const QStringList &args : {addArgs("无权"), QStringList{"sets", "delete", "cwgl_100001.mdb"},
                                    QStringList{"sets", "kept"}, QStringList{"sets", "kept-delete", "x.DAT"}}) {
        const Run r = cli(dir.path(), args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("您没有权限进行帐套管理！"), qPrintable(r.err));
    }
    QCOMPARE(cli(dir.path(), {"sets"}).out.count('\n'), 1);
}

// The centre's operator copied from its own set into the committees' sets: added where missing,
// one of the name with other rights left alone unless --replace, one with the same rights given
// the copied password; every set reported on its line, and the copied account opens the set.
void TstCliSets::copyOperatorIntoSets()
{
    QTemporaryDir dir;
    const QString home = dir.path();
    for (const char *name : {"一号", "二号", "三号"})
        QCOMPARE(cli(home, addArgs(name)).code, 0);
    const QString all = "1111111111111111", none = "0000000000000000";
    // The source's operator: an empty stored password (it takes the empty password), rights
    // of every function of the voucher group and of the statements.
    onSet(home, "cwgl.mdb",
          "insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,u_mr) values "
          "('中心会计','','','" + all + "','','','" + all + "','" + none + "','" + none + "','0')");
    const QString source = onSet(home, "cwgl.mdb", kAccount);
    QCOMPARE(source, "|" + all + "|||" + all + "|" + none + "|" + none);
    // 二号 has the name with other rights, 三号 with the same rights and another password.
    const QString other = "|1000000000000000|||" + all + "|" + none + "|" + none;
    onSet(home, "cwgl_100002.mdb",
          "insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,u_mr) values "
          "('中心会计','','','1000000000000000','','','" + all + "','" + none + "','" + none + "','0')");
    onSet(home, "cwgl_100003.mdb",
          "insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,u_mr) values "
          "('中心会计','old-hash','','" + all + "','','','" + all + "','" + none + "','" + none + "','0')");

    auto results = [](const Run &r) {
        QStringList out;
        for (const QString &line : r.out.split('\n', Qt::SkipEmptyParts))
            out << line.section('\t', 0, 2);
        return out;
    };
    // The sets by file and by number; the source among them is left out.
    Run r = cli(home, {"sets", "copy-operator", "中心会计", "--from", "cwgl.mdb", "--to",
                       "cwgl_100001.mdb,100002,cwgl_100003.mdb,cwgl.mdb"});
    QCOMPARE(r.code, 1);
    QCOMPARE(results(r), (QStringList{"一号\tcwgl_100001.mdb\tadded", "二号\tcwgl_100002.mdb\trefused",
                                      "三号\tcwgl_100003.mdb\tupdated"}));
    QVERIFY2(r.err.contains("--replace"), qPrintable(r.err));
    QCOMPARE(onSet(home, "cwgl_100001.mdb", kAccount), source);
    QCOMPARE(onSet(home, "cwgl_100002.mdb", kAccount), other);
    QCOMPARE(onSet(home, "cwgl_100003.mdb", kAccount), source);
    // The change is in the set's own log, under the operator who copied it.
    QCOMPARE(onSet(home, "cwgl_100001.mdb", "select rz_czy,rz_lx,rz_dx from zw_czrz order by id desc limit 1"),
             QStringLiteral("admin|operator.add|中心会计"));

    r = cli(home, {"sets", "copy-operator", "中心会计", "--from", "100000", "--to",
                   "cwgl_100001.mdb,cwgl_100002.mdb,cwgl_100003.mdb", "--replace"});
    QCOMPARE(r.code, 0);
    QCOMPARE(results(r), (QStringList{"一号\tcwgl_100001.mdb\tunchanged", "二号\tcwgl_100002.mdb\treplaced",
                                      "三号\tcwgl_100003.mdb\tunchanged"}));
    QCOMPARE(onSet(home, "cwgl_100002.mdb", kAccount), source);
    QCOMPARE(onSet(home, "cwgl_100002.mdb", "select rz_lx from zw_czrz order by id desc limit 1"),
             QStringLiteral("operator.modify"));
    QCOMPARE(cli(home, {"--set", "cwgl_100002.mdb", "--user", "中心会计", "whoami"}).code, 0);
}

// Refused before any set is written: a copier without the right to manage operators in the
// source, an operator the source does not have, an unknown set, a missing choice of targets.
void TstCliSets::copyOperatorRefusals()
{
    QTemporaryDir dir;
    const QString home = dir.path();
    QCOMPARE(cli(home, addArgs("一号")).code, 0);
    onSet(home, "cwgl.mdb",
          "insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,u_mr) values "
          "('中心会计','','','1111111111111111','','','1111111111111111','1111111111111111','1101111111111111','0')");
    const struct {
        QStringList args;
        int code;
        QString message;
    } cases[] = {
        {{"--user", "中心会计", "sets", "copy-operator", "中心会计", "--from", "cwgl.mdb", "--to", "cwgl_100001.mdb"},
         1, "您没有权限进行用户管理！"},
        {{"sets", "copy-operator", "无此人", "--from", "cwgl.mdb", "--to", "cwgl_100001.mdb"}, 1, "中没有操作员“无此人”"},
        {{"sets", "copy-operator", "中心会计", "--from", "cwgl.mdb", "--to", "cwgl_100009.mdb"}, 1,
         "帐套“cwgl_100009.mdb”不存在"},
        {{"sets", "copy-operator", "中心会计", "--from", "cwgl_100007.mdb", "--to", "cwgl_100001.mdb"}, 1,
         "帐套“cwgl_100007.mdb”不存在"},
        {{"sets", "copy-operator", "中心会计", "--from", "cwgl.mdb"}, 2, "用法"},
        {{"sets", "copy-operator", "中心会计", "--from", "cwgl.mdb", "--to", "cwgl.mdb"}, 1, "没有要复制到的帐套"},
    };
    for (const auto &c : cases) {
        const Run r = cli(home, c.args);
        QCOMPARE(r.code, c.code);
        QVERIFY2(r.err.contains(c.message), qPrintable(c.args.join(' ') + ": " + r.err));
        QCOMPARE(onSet(home, "cwgl_100001.mdb", "select count(*) from zw_user"), QStringLiteral("1"));
    }
}

QTEST_GUILESS_MAIN(TstCliSets)
#include "tst_cli_sets.moc"
