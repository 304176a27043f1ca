#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace qv::ui::art {

// The pictures of the program shell, drawn in code so they scale and need no files.
enum class Picture {
    Voucher, Search, Review, CloseMonth, DailySheet, Journal, DetailLedger, GeneralLedger,
    BalanceSheet, IncomeStatement, Summary, Receivables, Funds, Budget,
    Cheque, Department, Undo, Renumber, Backup, Restore, Skin,
    AccountSets, Accounts, Users, Settlement, Currency, CommonSummary, CommonVoucher, Cleanup,
    Notes, Password, ChangeOperator, Help, Exit, Lock,
};

// A function button's picture: a rounded tile in the group's colour with a white pictogram.
QIcon functionIcon(Picture picture, const QColor &tile);
// The bare pictogram in the given colour (panel buttons, top strip).
QPixmap pictogram(Picture picture, const QColor &ink, int size);
// The start-up picture (700 x 320).
QPixmap splashPicture();
// The main window's background tile.
QPixmap backgroundTile();
// The large centre picture of a function panel.
QPixmap centrePicture(const QColor &tile);

} // namespace qv::ui::art
