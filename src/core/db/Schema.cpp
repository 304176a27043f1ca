/*
 * Describes every table of an account set as compact column-spec strings, parses them once into
 * Table records, and turns them into table definitions for either a SQLite books file or a schema
 * on a PostgreSQL server. createTable drops and recreates one table with its indexes and seed
 * rows; createAllTables and recreateBusinessTables run it over fixed lists of names inside one
 * outer transaction. ensureIndexes brings an existing set's indexes up to the current list and
 * drops retired ones. The layout-version functions keep the set's schema version in the file
 * header or in a one-row table on a server, so a set written by a newer program can be refused.
 */
#include "db/Schema.h"

#include "db/Codes.h"
#include "db/DbError.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "session/PasswordHash.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace qv::schema {

namespace {

// Column lists in creation order. Codes: I identity key, V<n>/N<n> text of n characters,
// T int, M money (ten-thousandths), B bit, D datetime (stored as text).
struct TableSpec {
    // Table name; tables() keys on it, so each name in kSpecs must be unique.
    const char *name;
    // Space-separated "name:code" pairs; their order is the column order of the created table.
    const char *columns;
};

const TableSpec kSpecs[] = {
    {"zw_skin", "id:I skin_name:V64 a_name:V32"},
    {"zw_ztxx", "id:I zt_sn:V8 zt_name:V64 zt_dbname:V16 dw_name:V64 dw_jc:V64 zt_cwfzr:V32 "
                "zt_kmjc1:V1 zt_kmjc2:V1 zt_kmjc3:V1 zt_kmjc4:V1 zt_kmjc5:V1 zt_kmjc6:V1 "
                "zt_pzsy:V1 zt_pzbhlx:V1 zt_pzfhlc:V1 zt_pzhzfs:V1 zt_jzbwb:V4 zt_jzbwbmc:V8 "
                "zt_qyrq:V16 zt_nian:V4 zt_yue:V2"},
    {"zw_kmzh", "k_id:I k_bm:V16 k_kmdh:V32 k_km:V32 k_kmlx:V1 k_mjf:V1 k_gbf:V1 k_mx:V2 "
                "k_zzdh:V8 k_mxzdh:V32 k_zhzl:T k_jdfx:V1 k_jzlx:V1 k_tdxq:V1 k_bb:V8 k_hl:M "
                "k_wbjh:M k_jh:M k_wbjf:M k_jf:M k_wbdf:M k_df:M k_wbye:M k_ye:M k_rb:V1 k_yb:V1 "
                "k_pkmdh:V32 k_nian:V4 k_jm:V32 k_kmqc:N128"},
    {"zw_pz", "k_id:I k_nian:V4 k_yue:V2 k_ri:V2 k_pzzl:V1 k_lsh:T k_kjh:T k_hang:T k_kmdh:V32 "
              "k_zy:V64 k_bm:V1 k_tdbz:V16 k_xjllbdh:V32 k_zpl:V1 k_zph:V8 k_bb:V16 k_hl:M "
              "k_wbjf:M k_jf:M k_wbdf:M k_df:M k_dfkm:V32 k_pzbm:V32 k_fj:V4 k_cwfzr:V32 k_jz:V16 "
              "k_cn:V16 k_fh:V16 k_zz:V16 k_fhf:V1 k_gzfh:V1 k_b:V1 k_byjz:V1 k_rq:V16"},
    {"zw_pztmp", "id:I k_kmdh:V32 k_km:V32 k_zy:V64 k_je:M k_je2:M k_id:T k_id2:T k_bm:V1 "
                 "k_btn:V2 k_pzzl:V1 k_zz:V16 k_session:V40"},
    {"zw_pzdept", "id:I k_bm:V32 k_je:M k_id:T k_jdfx:T k_zz:V16"},
    {"zw_pzdepttmp", "id:I k_bm:V32 k_je:M k_id:T k_jdfx:T k_zz:V16 k_session:V40"},
    {"zw_pztmpcx", "id:I k_kmdh:V32 k_km:V32 k_zy:V64 k_je:M k_je2:M k_id:T k_id2:T k_bm:V1 "
                   "k_btn:V2 k_pzzl:V1 k_zz:V16 a_name:V32"},
    {"zw_pzdepttmpcx", "id:I k_bm:V32 k_je:M k_id:T k_jdfx:T k_zz:V16 a_name:V32"},
    {"zw_jsfs", "id:I k_dh:V2 k_mc:V32"},
    {"zw_huilv", "id:I k_bb:V16 k_bf:V4 k_jzhl:M k_tzhl:M"},
    {"zw_cyzy", "id:I k_dh:V8 k_mc:V64"},
    {"zw_cypz", "id:I k_dh:V8 k_mc:V32 k_pzzl:V1 k_dfkm:V32"},
    {"zw_cypzmx", "id:I k_dh:V8 k_kmdh:V32 k_zy:V64"},
    {"zw_cypzmxtmp", "id:I k_dh:V8 k_kmdh:V32 k_zy:V64"},
    {"zw_dept", "id:I k_dh:V16 k_mc:V64 k_jc:V64 k_mjf:V1"},
    {"zw_user", "id:I u_name:V16 u_pwd:V16 k_bm:V32 u_zwcl:V16 u_cnsw:V16 u_fzgn:V16 u_tjbb:V16 "
                "u_rcgl:V16 u_xtsz:V16 u_mr:V1"},
    {"zw_xjllb", "id:I k_xjllbdh:V16 k_xm:V64 k_hc:V2 k_je:M k_jssx:V2 k_jsgs:V240 k_ny:V8"},
    {"zw_importdata", "id:I id_exceldata:V128 id_status:V64 id_sele:B id_image:T"},
    {"zw_xtcs", "id:I cs_autoprin:V1"},
    {"zw_mxz", "id:I k_nian:V4 k_rq:V16 k_kmdh:V32 k_pzzh:V16 k_zy:V64 k_zpl:V1 k_zph:V8 k_bb:V16 "
               "k_hl:M k_jf:M k_wbjf:M k_df:M k_wbdf:M k_ye:M k_wbye:M k_dfkm:V32 k_jdfx:V2 k_flag:V1"},
    {"zw_zz", "id:I k_nian:V4 k_rq:V16 k_kmdh:V32 k_pzzh:V16 k_zy:V64 k_jf:M k_df:M k_ye:M "
              "k_jdfx:V2 k_flag:V1"},
    {"zw_rjd", "id:I k_rq:V16 k_hjkm:N32 k_zrjc:M k_brgs:M k_brgf:M k_brjc:M k_note:V64 a_name:V32"},
    {"zw_zpdj", "id:I k_kmdh:V32 k_lyrq:V16 k_lydwhr:N32 k_zph:V32 k_yj:M k_yt:N32 k_bxrq:V16 k_bz:N32"},
    {"zw_zcfzbmodel", "id:I zc_bh01:V32 zc_zcbl:V64 zc_ncs01:M zc_qms01:M zc_bh02:V32 "
                      "zc_fzyjzc:V64 zc_ncs02:M zc_qms02:M"},
    {"zw_zcfzbdata", "id:I zc_bh01:V32 zc_zcbl:V64 zc_ncs01:M zc_qms01:M zc_bh02:V32 "
                     "zc_fzyjzc:V64 zc_ncs02:M zc_qms02:M zc_nianyue:V8"},
    {"zw_srzcbmodel", "id:I zc_bh:V32 zc_xm:V64 zc_bys:M zc_bnlj:M"},
    {"zw_srzcbdata", "id:I zc_bh:V32 zc_xm:V64 zc_bys:M zc_bnlj:M zc_nianyue:V8"},
    {"zw_yjsbmodel", "id:I zc_bh:V32 zc_xm:V64 zc_hdys:M zc_jss:M zc_wcys:M zc_yss:M zc_sm:V64"},
    {"zw_yjsbdata", "id:I zc_bh:V32 zc_xm:V64 zc_hdys:M zc_jss:M zc_wcys:M zc_yss:M zc_sm:V64 "
                    "zc_nianyue:V8"},
    // Budgets of a year per account: 核定预算数 and 预算数, read by the budget statement.
    {"zw_ysb", "id:I k_nian:V4 k_kmdh:V32 k_hdys:M k_yss:M"},
    {"zw_wlkxmxbmodel", "id:I zc_bh01:V32 zc_xm01:V64 zc_zy01:V64 zc_je01:M zc_bh02:V32 "
                        "zc_xm02:V64 zc_zy02:V64 zc_je02:M"},
    {"zw_wlkxmxbdata", "id:I zc_bh01:V32 zc_xm01:V64 zc_zy01:V64 zc_je01:M zc_bh02:V32 "
                       "zc_xm02:V64 zc_zy02:V64 zc_je02:M zc_nianyue:V8"},
    {"zw_jfsjqkbmodel", "id:I zc_dw:V64 zc_bh01:V32 zc_bl01:M zc_je01:M zc_bh02:V32 zc_bl02:M "
                        "zc_je02:M zc_bh03:V32 zc_bl03:M zc_je03:M zc_bh04:V32 zc_bl04:M zc_je04:M "
                        "zc_bh05:V32 zc_bl05:M zc_je05:M zc_bh06:V32 zc_je06:M zc_bh07:V32 zc_je07:M"},
    {"zw_jfsjqkbdata", "id:I zc_dw:V64 zc_bh01:V32 zc_bl01:M zc_je01:M zc_bh02:V32 zc_bl02:M "
                       "zc_je02:M zc_bh03:V32 zc_bl03:M zc_je03:M zc_bh04:V32 zc_bl04:M zc_je04:M "
                       "zc_bh05:V32 zc_bl05:M zc_je05:M zc_bh06:V32 zc_je06:M zc_bh07:V32 zc_je07:M "
                       "zc_nianyue:V8"},
    {"zw_update", "id:I up_date:D"},
};

// Indexes the voucher, ledger and chart queries rely on. Month lookups use the same
// expression as the queries (substr(k_rq,1,7)) so the numbering maxima come from the index.
struct IndexSpec {
    // createTable makes the index only when this matches the table it is creating.
    const char *table;
    const char *name;
    // Columns may be expressions, such as substr(k_rq,1,7).
    const char *columns;
    // A partial index: only the rows whose column whereColumn holds the code whereCode.
    const char *whereColumn = nullptr;
    // Appended as it stands after "=", so it must already be valid SQL.
    QLatin1StringView whereCode{};
};

// Each entry becomes one "create index" statement, in list order.
const IndexSpec kIndexes[] = {
    {"zw_pz", "ix_pz_month_lsh", "substr(k_rq,1,7),k_lsh"},
    {"zw_pz", "ix_pz_month_kind", "substr(k_rq,1,7),k_pzzl,k_kjh"},
    {"zw_pz", "ix_pz_date_lsh", "k_rq,k_lsh"},
    {"zw_pz", "ix_pz_account_date", "k_kmdh,k_rq"},
    // Closing looks for an earlier month with lines not yet posted, and for a later month
    // with posted lines.
    {"zw_pz", "ix_pz_unposted_date", "k_rq", "k_gzfh", sql::kNo},
    {"zw_pz", "ix_pz_posted_date", "k_rq", "k_gzfh", sql::kYes},
    {"zw_kmzh", "ix_kmzh_year_code", "k_nian,k_kmdh"},
    {"zw_ysb", "ix_ysb_year_code", "k_nian,k_kmdh"},
    {"zw_kmzh", "ix_kmzh_code", "k_kmdh"},
    // Every detail-ledger row closing writes updates each of these: no more of them than the
    // ledgers and closing read by. Opening rows are few and looked up by account.
    {"zw_mxz", "ix_mxz_account_date", "k_kmdh,k_rq"},
    {"zw_mxz", "ix_mxz_date", "k_rq"},
    {"zw_mxz", "ix_mxz_opening", "k_kmdh,k_rq", "k_flag", sql::kOpening},
    // Closing starts an account's day totals and year to date from its latest such row before
    // the month: the row comes from the end of these, never from a walk over the account's
    // posting rows (a server's index is not in identity order within a day as a file's is).
    {"zw_mxz", "ix_mxz_day_total", "k_kmdh,k_rq,id", "k_flag", sql::kDayTotal},
    {"zw_mxz", "ix_mxz_year_to_date", "k_kmdh,k_rq,id", "k_flag", sql::kYearToDate},
    {"zw_zz", "ix_zz_account_date", "k_kmdh,k_rq"},
    {"zw_zz", "ix_zz_year_account", "k_nian,k_kmdh"},
    {"zw_pztmp", "ix_pztmp_owner", "k_zz"},
    {"zw_pzdept", "ix_pzdept_line", "k_id"},
    {"zw_pzdepttmp", "ix_pzdepttmp_line", "k_id"},
    {"zw_user", "ix_user_name", "u_name"},
    {"zw_dept", "ix_dept_code", "k_dh"},
};

// Indexes earlier releases created that nothing reads by any more.
const char *const kRetiredIndexes[] = {"ix_mxz_year_account", "ix_mxz_date_kind"};

// E.g. {"zw_kmzh","ix_kmzh_code","k_kmdh"} gives "create index ix_kmzh_code on zw_kmzh (k_kmdh)";
// a partial entry adds " where k_gzfh=" followed by its code.
QString createIndexStatement(const IndexSpec &ix)
{
    return QStringLiteral("create index %1 on %2 (%3)%4")
        .arg(QLatin1String(ix.name), QLatin1String(ix.table), QLatin1String(ix.columns),
             ix.whereColumn
                 ? QStringLiteral(" where ") + QLatin1String(ix.whereColumn) + QLatin1Char('=') + ix.whereCode
                 : QString());
}

// Code and name pairs, inserted into zw_jsfs in this order.
const char *const kSettlementMethods[][2] = {
    {"1", "现金"},         {"2", "转帐"},         {"3", "信汇"},     {"4", "电汇"},
    {"5", "票汇限额"},     {"6", "(异)邮托收"},   {"7", "(异)电托收"}, {"8", "(同)委托收款"},
    {"9", "(同)托收无承付"}, {"0", "其它"},        {"C", "隔日冲正收"}, {"D", "隔日冲正付"},
};

// Only the first character picks the type; any other letter (V or N) is read as text, and the rest
// as its width, so V64 gives width 64 and N128 width 128; a rest that is not a number gives width
// 0.
ColumnType typeOf(const QString &code, int *width)
{
    *width = 0;
    const QChar kind = code.at(0);
    if (kind == QLatin1Char('I')) return ColumnType::Identity;
    if (kind == QLatin1Char('T')) return ColumnType::Integer;
    if (kind == QLatin1Char('M')) return ColumnType::Money;
    if (kind == QLatin1Char('B')) return ColumnType::Bit;
    if (kind == QLatin1Char('D')) return ColumnType::DateTime;
    *width = code.mid(1).toInt();
    return ColumnType::Text;
}

const QHash<QString, Table> &tables()
{
    // Built once, on the first call, as a function-local static, whose initialisation C++ makes
    // thread-safe; later calls share the same table.
    static const QHash<QString, Table> all = [] {
        QHash<QString, Table> out;
        for (const TableSpec &spec : kSpecs) {
            Table t{QString::fromLatin1(spec.name), {}};
            for (const QString &part : QString::fromLatin1(spec.columns).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                // Every part must hold a colon, since the type code is read from the second piece.
                const QStringList nameType = part.split(QLatin1Char(':'));
                int width = 0;
                const ColumnType type = typeOf(nameType.at(1), &width);
                t.columns.push_back({nameType.at(0), type, width});
            }
            out.insert(t.name, t);
        }
        return out;
    }();
    return all;
}

// The width is never used: text is always TEXT, on a file or a server.
QString sqlType(ColumnType type, bool server)
{
    // A server is strict about types: identities and amounts are 64-bit there.
    if (server)
        return type == ColumnType::Identity ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
               : type == ColumnType::Text || type == ColumnType::DateTime ? QStringLiteral("TEXT NULL")
                                                                           : QStringLiteral("BIGINT NULL");
    // On a file, AUTOINCREMENT keeps SQLite from reusing the identity of a deleted row.
    switch (type) {
    case ColumnType::Identity: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL");
    case ColumnType::Text: return QStringLiteral("TEXT NULL");
    case ColumnType::DateTime: return QStringLiteral("TEXT NULL");
    case ColumnType::Integer:
    case ColumnType::Money:
    case ColumnType::Bit: return QStringLiteral("INTEGER NULL");
    }
    // Reached only for a value outside the enum.
    return QString();
}

// Only five tables get rows; createTable calls this after the drop and create, so recreating one
// of them restores its default rows.
void insertSeeds(SqlConnection &db, const QString &name)
{
    if (name == QLatin1String("zw_skin")) {
        db.execSql(QStringLiteral("insert into zw_skin (skin_name,a_name) values ('iMaginary','admin')"));
    } else if (name == QLatin1String("zw_ztxx")) {
        db.execSql(QStringLiteral(
            "insert into zw_ztxx (zt_sn,zt_name,dw_name,dw_jc,zt_cwfzr,zt_kmjc1,zt_kmjc2,"
            "zt_kmjc3,zt_kmjc4,zt_kmjc5,zt_kmjc6,zt_pzsy,zt_pzbhlx,zt_pzfhlc,"
            "zt_pzhzfs,zt_jzbwb,zt_jzbwbmc,zt_qyrq,zt_nian,zt_yue,zt_dbname) values ("
            "'100000','系统默认帐套','Quorvane信息技术','Quorvane科技','移动',"
            "'3','2','2','2','2','2','0','2','0','0','RMB',"
            "'人民币','2012-04-22','2012','04','cwgl')"));
    } else if (name == QLatin1String("zw_jsfs")) {
        for (const auto &row : kSettlementMethods)
            db.execSql(QStringLiteral("insert into zw_jsfs (k_dh,k_mc) values (?,?)"),
                       {QString::fromUtf8(row[0]), QString::fromUtf8(row[1])});
    } else if (name == QLatin1String("zw_user")) {
        // The same string is bound to each of the six columns from u_zwcl to u_xtsz.
        const QString all = QStringLiteral("1111111111111111");
        db.execSql(QStringLiteral("insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,"
                                  "u_rcgl,u_xtsz,u_mr) values ('admin',?,'',?,?,?,?,?,?,'1')"),
                   {PasswordHash::hash(QString()), all, all, all, all, all, all});
    } else if (name == QLatin1String("zw_xtcs")) {
        db.execSql(QStringLiteral("insert into zw_xtcs (cs_autoprin) values ('1')"));
    }
}

} // namespace

// Throws for an unknown name, so SQL built from a name through this function only names tables of
// kSpecs.
const Table &table(const QString &name)
{
    const auto &all = tables();
    const auto it = all.find(name);
    if (it == all.end())
        throw DbError(QStringLiteral("未知的数据表：%1").arg(name));
    return it.value();
}

// In kSpecs order, which is not the creation order.
QStringList allTableNames()
{
    QStringList out;
    for (const TableSpec &spec : kSpecs)
        out << QString::fromLatin1(spec.name);
    return out;
}

namespace {

// "(column type, …)" of a table.
QString columnList(const QString &name, bool server = false)
{
    const Table &t = table(name);
    QStringList columns;
    for (const Column &c : t.columns)
        columns << QLatin1Char('[') + c.name + QStringLiteral("] ") + sqlType(c.type, server);
    // E.g. for zw_jsfs on a file: "([id] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL ,[k_dh] TEXT
    // NULL ,[k_mc] TEXT NULL)".
    return QLatin1Char('(') + columns.join(QStringLiteral(" ,")) + QLatin1Char(')');
}

} // namespace

QString createStatement(const QString &name)
{
    // Always the file form of the types, whatever connection the text is later run on.
    return QStringLiteral("create table [") + table(name).name + QStringLiteral("] ") + columnList(name);
}

void createTable(SqlConnection &db, const QString &name)
{
    // The drop, create, indexes and seeds are committed together, and only when every step has
    // succeeded.
    Transaction tx(db);
    // The table is recreated, not kept: all its earlier rows go.
    db.dropTableIfExists(name);
    db.execSql(QStringLiteral("create table [") + table(name).name + QStringLiteral("] ") +
               columnList(name, db.isServer()));
    // Every index spec naming this table is created.
    for (const IndexSpec &ix : kIndexes)
        if (name == QLatin1String(ix.table))
            db.execSql(createIndexStatement(ix));
    insertSeeds(db, name);
    tx.commit();
}

// "if not exists" keeps any work table the connection already has, with its rows.
void createWorkTables(SqlConnection &db)
{
    // No indexes: a session keys a few dozen lines, read by their identity.
    for (const QString &name : {QStringLiteral("zw_pztmp"), QStringLiteral("zw_pzdepttmp")})
        db.execSql(QStringLiteral("create table if not exists ") + QLatin1String(SqlConnection::kWorkSchema) +
                   QStringLiteral(".[") + name + QStringLiteral("] ") + columnList(name, db.isServer()));
}

// On a server this sets the work table's id sequence so the next id is max(id)+1, e.g. with max 41
// setval(…,42,false) makes the next id 42, and 1 for an empty table. Names that fail
// isPlainIdentifier are skipped, since the name is pasted into the SQL.
void continueWorkIdentity(SqlConnection &db, const QString &name)
{
    // A file's identities go on from the highest row by themselves; a server's come from a
    // sequence of the connection's own table.
    if (!db.isServer() || !isPlainIdentifier(name))
        return;
    // The sequence is found through the pg_temp-qualified name, bound as a parameter, while the
    // table in the max() subquery is pasted in.
    db.lookupValue(QStringLiteral("select setval(pg_get_serial_sequence(?,'id'), coalesce((select max(id) from ") +
                       QLatin1String(SqlConnection::kWorkSchema) + QLatin1Char('.') + name +
                       QStringLiteral("),0)+1, false)"),
                   {QStringLiteral("pg_temp.") + name});
}

void ensureIndexes(SqlConnection &db)
{
    QSet<QString> tablesPresent, indexesPresent;
    {
        // One query lists both tables and indexes; its first column says which set each name goes
        // into.
        QSqlQuery q = db.openSelect(
            db.isServer() ? QStringLiteral("select 'table',tablename from pg_catalog.pg_tables where schemaname=current_schema() "
                                           "union all select 'index',indexname from pg_catalog.pg_indexes "
                                           "where schemaname=current_schema()")
                          : QStringLiteral("select type,name from sqlite_master where type in ('table','index')"));
        while (q.next())
            (q.value(0).toString() == QLatin1String("table") ? tablesPresent : indexesPresent) << q.value(1).toString();
    }
    QStringList statements;
    // Retired indexes are dropped before new ones are created.
    for (const char *retired : kRetiredIndexes)
        if (indexesPresent.contains(QLatin1String(retired)))
            statements << QStringLiteral("drop index ") + QLatin1String(retired);
    // A missing index is made only when its table exists, so a set without some table gets no
    // error for its indexes.
    for (const IndexSpec &ix : kIndexes)
        if (tablesPresent.contains(QLatin1String(ix.table)) && !indexesPresent.contains(QLatin1String(ix.name)))
            statements << createIndexStatement(ix);
    // With nothing to change, no transaction is started.
    if (statements.isEmpty())
        return;
    // An index a table of an odd older layout cannot take is left out: queries still run.
    Transaction tx(db, Transaction::Immediate);
    // Each statement runs on its own; one that fails is skipped and the rest still run.
    for (const QString &sql : statements) {
        try {
            db.execSql(sql);
        } catch (const DbError &) {
        }
    }
    tx.commit();
}

void gatherStatistics(SqlConnection &db)
{
    // Only a server is analyzed; a file returns at once.
    if (!db.isServer())
        return;
    QStringList tables;
    {
        QSqlQuery q = db.openSelect(QStringLiteral(
            "select tablename from pg_catalog.pg_tables where schemaname=current_schema() order by tablename"));
        while (q.next())
            if (const QString name = q.value(0).toString(); isPlainIdentifier(name))
                tables << name;
    }
    // One analyze lists every table of the current schema; names failing isPlainIdentifier are
    // left out because they are pasted into the SQL.
    if (!tables.isEmpty())
        db.execSql(QStringLiteral("analyze ") + tables.join(QLatin1Char(',')));
}

void createZwUpdate(SqlConnection &db, const QString &date)
{
    Transaction tx(db);
    // zw_update has no seed rows; its single row, with the given date, is inserted here.
    createTable(db, QStringLiteral("zw_update"));
    db.execSql(QStringLiteral("insert into zw_update (up_date) values (?)"), {date});
    tx.commit();
}

// Every table of kSpecs appears here once; zw_update is made through createZwUpdate.
QStringList fullCreationOrder()
{
    return QStringList{
        "zw_skin", "zw_ztxx", "zw_kmzh", "zw_pz", "zw_jsfs", "zw_huilv", "zw_cyzy", "zw_cypz",
        "zw_dept", "zw_user", "zw_cypzmx", "zw_cypzmxtmp", "zw_pztmp", "zw_xjllb", "zw_importdata",
        "zw_xtcs", "zw_mxz", "zw_zz", "zw_rjd", "zw_zpdj", "zw_zcfzbmodel", "zw_zcfzbdata",
        "zw_srzcbmodel", "zw_srzcbdata", "zw_yjsbmodel", "zw_yjsbdata", "zw_wlkxmxbmodel",
        "zw_wlkxmxbdata", "zw_jfsjqkbmodel", "zw_jfsjqkbdata", "zw_pzdept", "zw_pzdepttmp",
        "zw_update", "zw_pztmpcx", "zw_pzdepttmpcx", "zw_ysb"};
}

// Seven tables are left out (zw_skin, zw_ztxx, zw_kmzh, zw_dept, zw_user, zw_xtcs, zw_update) and
// keep their rows; zw_jsfs is among those recreated, so its seed rows are inserted again.
QStringList businessCreationOrder()
{
    return QStringList{
        "zw_pz", "zw_jsfs", "zw_huilv", "zw_cyzy", "zw_cypz", "zw_cypzmx", "zw_cypzmxtmp",
        "zw_pztmp", "zw_xjllb", "zw_importdata", "zw_mxz", "zw_zz", "zw_rjd", "zw_zpdj",
        "zw_zcfzbmodel", "zw_zcfzbdata", "zw_srzcbmodel", "zw_srzcbdata", "zw_yjsbmodel",
        "zw_yjsbdata", "zw_wlkxmxbmodel", "zw_wlkxmxbdata", "zw_jfsjqkbmodel", "zw_jfsjqkbdata",
        "zw_pzdept", "zw_pzdepttmp", "zw_pztmpcx", "zw_pzdepttmpcx", "zw_ysb"};
}

void createAllTables(SqlConnection &db, const QString &today)
{
    // One outer transaction around every table, so the set's tables are committed all together.
    Transaction tx(db, Transaction::Immediate);
    for (const QString &name : fullCreationOrder()) {
        // zw_update needs its date row, so it goes through createZwUpdate instead of createTable.
        if (name == QLatin1String("zw_update"))
            createZwUpdate(db, today);
        else
            createTable(db, name);
    }
    tx.commit();
}

void recreateBusinessTables(SqlConnection &db)
{
    Transaction tx(db, Transaction::Immediate);
    for (const QString &name : businessCreationOrder())
        createTable(db, name);
    tx.commit();
}

// Creates a trigger that stops the given event on the table with the given message.
void createRefusingTrigger(SqlConnection &db, const QString &trigger, const QString &table, const QString &event,
                           const QString &message)
{
    // Trigger, table and event names are pasted into the SQL, so each must be a plain identifier.
    if (!isPlainIdentifier(trigger) || !isPlainIdentifier(table) || !isPlainIdentifier(event))
        throw DbError(QStringLiteral("触发器定义无效：%1").arg(trigger));
    QString quoted = message;
    // Single quotes are doubled so the message fits in a quoted SQL literal, e.g. it's becomes
    // it''s.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!db.isServer()) {
        // On a file, "if not exists" leaves an existing trigger of that name as it is, message
        // included.
        db.execSql(QStringLiteral("create trigger if not exists %1 before %2 on %3 begin select raise(abort, '%4'); end")
                       .arg(trigger, event, table, quoted));
        return;
    }
    // The server's trigger calls a function of the set's own schema that raises its argument.
    db.execSql(QStringLiteral("create or replace function zw_refuse_change() returns trigger language plpgsql as "
                              "$body$ begin raise exception '%', tg_argv[0]; end $body$"));
    // "create or replace" rewrites the server's trigger each time, so its message always follows
    // the current call.
    db.execSql(QStringLiteral("create or replace trigger %1 before %2 on %3 for each row execute function "
                              "zw_refuse_change('%4')")
                   .arg(trigger, event, table, quoted));
}

void createCatalog(SqlConnection &catalog)
{
    Transaction tx(catalog);
    // createTable inserts the single seed row, so the update below changes only that row.
    createTable(catalog, QStringLiteral("zw_ztxx"));
    catalog.execSql(QStringLiteral("update zw_ztxx set zt_dbname='cwgl.mdb'"));
    tx.commit();
}

namespace {
// A server set's layout version: one row of one column (a books file keeps it in its header).
const QString kLayoutTable = QStringLiteral("zw_jgbb");
} // namespace

// A file keeps the version in its header's user_version; a server reads the largest jg_bb, and 0
// when the table is missing or empty.
int layoutVersion(SqlConnection &db)
{
    if (!db.isServer())
        return db.lookupValue(QStringLiteral("PRAGMA user_version")).toInt();
    if (!db.tableExists(kLayoutTable))
        return 0;
    return db.lookupValue(QStringLiteral("select coalesce(max(jg_bb),0) from zw_jgbb")).toInt();
}

void setLayoutVersion(SqlConnection &db, int version)
{
    if (!db.isServer()) {
        db.execSql(QStringLiteral("PRAGMA user_version=") + QString::number(version));
        return;
    }
    // Setting 0 on a set without the table writes nothing, and layoutVersion still reads 0.
    if (version == 0 && !db.tableExists(kLayoutTable))
        return;
    db.execSql(QStringLiteral("create table if not exists zw_jgbb (jg_bb integer not null)"));
    // Deleting every row first leaves exactly one row holding the new version.
    db.execSql(QStringLiteral("delete from zw_jgbb"), {});
    db.execSql(QStringLiteral("insert into zw_jgbb (jg_bb) values (?)"), {version});
}

QString newerLayoutRefusal(SqlConnection &db, const QString &shown)
{
    // An empty text means the set can be opened; a higher version gives the message naming
    // `shown`.
    if (layoutVersion(db) <= kKnownLayoutVersion)
        return QString();
    return QStringLiteral("%1 由较新版本的程序写成，本程序不能读取它的数据结构，没有打开也没有写入任何内容。\n"
                          "请使用写成它的新版本程序。")
        .arg(shown);
}

} // namespace qv::schema
