#pragma once

#include <QLatin1StringView>

namespace qv {

// The one-character codes the books store, named once. A statement's text takes the SQL
// literal of a name (`sql::kPosting`), never the bare '0'…'4', '1' or '2'; a bound value takes
// its `code` as text.

// zw_mxz and zw_zz rows by k_flag.
enum class LedgerRowKind : char {
    Posting = '0',    // a posted voucher line
    Opening = '1',    // 上年结转, the balance brought into the year, dated January 1st
    DayTotal = '2',   // 本日合计 of a cash or bank account, with the running balance
    MonthTotal = '3', // 本月合计, the month's movement
    YearToDate = '4', // 本年累计, the year's movement and the balance after the month
};

// The yes/no marks of a voucher line (k_fhf reviewed, k_gzfh posted, k_byjz booked, k_b) and
// of the chart and departments (k_mjf leaf, k_tdxq, k_gbf, k_rb, k_yb).
enum class Mark : char {
    Yes = '1',
    No = '2',
};

// The voucher kinds of k_pzzl.
enum class VoucherKindCode : char {
    Receipt = '1',
    Payment = '2',
    Transfer = '3',
};

// The balance side of an account, k_jdfx of zw_kmzh.
enum class BalanceSide : char {
    Debit = '1',
    Credit = '2',
};

constexpr char code(LedgerRowKind r) { return static_cast<char>(r); }
constexpr char code(Mark m) { return static_cast<char>(m); }
constexpr char code(VoucherKindCode k) { return static_cast<char>(k); }
constexpr char code(BalanceSide s) { return static_cast<char>(s); }

namespace sql {

// The quoted literals of the codes above, for statement texts.
namespace detail {
template <char C>
inline constexpr char kQuoted[] = {'\'', C, '\'', '\0'};
} // namespace detail

inline constexpr QLatin1StringView kPosting{detail::kQuoted<code(LedgerRowKind::Posting)>};
inline constexpr QLatin1StringView kOpening{detail::kQuoted<code(LedgerRowKind::Opening)>};
inline constexpr QLatin1StringView kDayTotal{detail::kQuoted<code(LedgerRowKind::DayTotal)>};
inline constexpr QLatin1StringView kMonthTotal{detail::kQuoted<code(LedgerRowKind::MonthTotal)>};
inline constexpr QLatin1StringView kYearToDate{detail::kQuoted<code(LedgerRowKind::YearToDate)>};
inline constexpr QLatin1StringView kYes{detail::kQuoted<code(Mark::Yes)>};
inline constexpr QLatin1StringView kNo{detail::kQuoted<code(Mark::No)>};

} // namespace sql
} // namespace qv
