#pragma once

#include "common/Outcome.h"
#include "common/RowTable.h"

#include <QSqlQuery>
#include <QString>
#include <optional>

namespace qv {

class SqlConnection;

struct Department {
    qint64 id = 0;
    QString code;      // digits, two per level
    QString name;
    QString shortName;
    bool leaf = true;  // k_mjf "1"; "2" when it has sub-departments
};

// The department tree of an account set: two digits per level, each department created
// under an existing parent; the parent's leaf flag follows its sub-departments.
// With an operator given, adding, modifying and deleting are refused first unless the operator
// holds the right 部门管理.
class Departments {
public:
    explicit Departments(SqlConnection &db, const QString &operatorName = QString())
        : m_db(db), m_operator(operatorName)
    {
    }

    static constexpr int kMaxCodeLength = 16;
    static constexpr int kMaxNameLength = 16;

    // The parent code: the code without its last two digits (empty for a first-level code).
    static QString parentOf(const QString &code);

    // Every department by code.
    QList<Department> list() const;
    // The list as rows: id, k_dh 代号, k_mc 名称, k_jc 简称, k_mjf ("1" a leaf, "2" a parent).
    RowTable listTable() const;
    std::optional<Department> findById(qint64 id) const;
    std::optional<Department> find(const QString &code) const;
    bool hasChildren(const QString &code) const;

    // Code, name and short name are trimmed and stored sanitised; the new row is a leaf and
    // its parent no longer is.
    Outcome add(const Department &input);
    // Same checks, the row's own code excepted from the duplicate test. A department with
    // sub-departments keeps its code.
    Outcome modify(qint64 id, const Department &input);
    // "该部门有下级部门，不能删除！" while sub-departments exist.
    Outcome canDelete(qint64 id) const;
    // Deletes the row; a parent left without sub-departments becomes a leaf again.
    Outcome remove(qint64 id);

private:
    Outcome mayChange() const;
    struct Cleaned {
        QString code, name, shortName;
    };
    Outcome check(const Cleaned &c, qint64 ownId) const;
    void updateLeafFlag(const QString &code);

    SqlConnection &m_db;
    QString m_operator;
};

} // namespace qv
