#pragma once

#include <QString>

namespace qv {

// The in-use mark of a set of books. Every program that opens a set holds a shared lock on a
// small file beside the books (data/<file>.lock) for as long as it has them open, even when it
// only reads. Restore, data cleanup and set deletion take that lock exclusively, so they see any
// other program that has the books open and refuse instead of pulling the file from under it.
// The locks belong to the operating system: they go when the program ends, however it ends, so
// a crash never leaves a set marked as in use. Within one program all holders are one user.
class BooksLock {
public:
    BooksLock() = default;
    ~BooksLock();
    BooksLock(const BooksLock &) = delete;
    BooksLock &operator=(const BooksLock &) = delete;

    // Holds the shared lock of the books at `booksPath`. While another program uses the books
    // exclusively (a restore under way) this waits up to `waitMs`; false when it does not end.
    // A folder where no lock file can be made (read-only) holds nothing and answers true.
    bool holdShared(const QString &booksPath, int waitMs = 10000);
    void release();
    bool held() const { return !m_path.isEmpty(); }

    // The lock file of the books at `booksPath`.
    static QString lockFilePath(const QString &booksPath);

    // Exclusive use of a set of books for as long as it lives: taken() is false when another
    // program has them open. On its end a shared lock this program still holds stays.
    class Exclusive {
    public:
        explicit Exclusive(const QString &booksPath);
        ~Exclusive();
        Exclusive(const Exclusive &) = delete;
        Exclusive &operator=(const Exclusive &) = delete;
        bool taken() const { return m_taken; }

    private:
        QString m_path;
        bool m_taken = false;
    };

private:
    QString m_path; // the lock file while held
};

} // namespace qv
