/*
 * Turns the entry dialog into an editor for one stored voucher. run first asks VoucherModification
 * whether the voucher may be modified, then reuses a kept window, hands it the date and serial,
 * runs it modally and releases the voucher whatever the outcome. Showing resets the return flag
 * and lets the base show event start the entry session and call the overridden initValue. That
 * load brings in the stored header and lines and enables only that voucher's tab. Saving writes
 * back with the header captured at load, sets the return flag and closes the dialog.
 */
#include "vouchers/TF_PzModi.h"

#include "db/DataModule.h"
#include "db/DbError.h"
#include "masterdata/AccountPicker.h"
#include "shell/LinkedWindows.h"
#include "widgets/KeptWindow.h"
#include "widgets/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>

namespace qv::ui {

TF_PzModi::TF_PzModi(const AppContext &ctx, QWidget *parent) : TF_Pzlr(ctx, parent)
{
    setObjectName(QStringLiteral("TF_PzModi"));
    setWindowTitle(QStringLiteral("凭证修改"));
}

// The permission check runs before any window is built, so a refused or failing check never shows
// the dialog; it uses a default-constructed entry session.
bool TF_PzModi::run(const AppContext &ctx, const QString &date, int serial, QWidget *parent)
{
    Outcome allowed;
    try {
        allowed = VoucherModification(ctx.db(), ctx.session(), EntrySession()).canModify(date, serial);
    } catch (const DbError &e) {
        messages::error(parent, e.message());
        return false;
    }
    if (!allowed) {
        messages::info(parent, allowed.message);
        return false;
    }
    // The static QPointer outlives each call and becomes null if the window is destroyed;
    // keptWindow receives it together with the context and parent.
    static QPointer<TF_PzModi> window;
    TF_PzModi *w = keptWindow(window, ctx, parent);
    w->setVoucher(date, serial);
    w->exec();
    // Saved or not, the voucher is free for other desks again.
    try {
        VoucherModification(ctx.db(), ctx.session(), EntrySession()).release();
    } catch (const DbError &) {
    }
    // The flag was cleared by the show event and is set only by a save that went through, so a
    // cancelled window returns false.
    return w->returnFlag();
}

void TF_PzModi::setVoucher(const QString &date, int serial)
{
    m_date = date;
    m_serial = serial;
}

VoucherModification TF_PzModi::modification() const
{
    return VoucherModification(m_dm.account(), m_ctx.session(), m_entrySession);
}

void TF_PzModi::showEvent(QShowEvent *event)
{
    // Only a show the program asked for starts a new modification; a spontaneous show, such as the
    // system restoring the window, keeps the flag as it is.
    if (!event->spontaneous())
        m_returnFlag = false;
    TF_Pzlr::showEvent(event);
}

void TF_PzModi::initValue()
{
    m_picker->hide();
    m_loaded = false;
    // All three tabs start disabled; after a successful load only the tab of the voucher's own
    // kind is enabled again.
    for (int i = 0; i < 3; ++i) {
        m_tab[i].view->commitOpenEditor();
        m_tab[i].page->setEnabled(false);
        m_tabs->setTabEnabled(i, false);
    }
    ModifyLoad loaded;
    // Both a DbError, already reported by guarded, and a refused load end here; the info box
    // appears only for a refusal, then the dialog rejects itself.
    if (!guarded([&] { loaded = modification().load(m_date, m_serial); }) || !loaded) {
        if (!loaded.outcome.ok)
            messages::info(this, loaded.outcome.message);
        // The reject is queued to the event loop because initValue runs inside the show event.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    m_original = loaded.header;
    const StoredVoucherHeader &h = m_original;
    // Kinds count from 1, so a payment voucher (kind 2) selects tab index 1.
    const int index = int(h.kind) - 1;
    Tab &t = tab(h.kind);
    m_tabs->setTabEnabled(index, true);
    t.page->setEnabled(true);
    m_tabs->setCurrentIndex(index);
    m_kind = h.kind;
    m_picker->searchBox()->clear();

    guarded([&] {
        t.date->setDate(QDate::fromString(h.date, QStringLiteral("yyyy-MM-dd")));
        t.serial->setText(QString::number(h.serial));
        t.kindNumber->setText(QString::number(h.kindNumber));
        t.finManager->setText(h.finManager);
        t.maker->setText(h.maker);
        t.attachments->setText(h.attachments);
        if (t.header) {
            t.header->setText(h.headerAccount);
            // headerChecked mirrors the loaded account, so the editingFinished check does not run
            // again for an unchanged value.
            t.headerChecked = h.headerAccount;
            t.headerName->setText(h.headerAccountLabel);
        }
        if (t.cheque)
            t.cheque->setText(h.chequeNo);
        if (t.settlement) {
            t.settlement->clear();
            for (const ComboItem &item : entry().settlementTypes())
                t.settlement->addItem(item.text, item.code);
            // An empty settlement code, or one the combo does not hold (findData gives -1), falls
            // back to the first entry.
            const int at = h.settlementCode.isEmpty() ? 0 : t.settlement->findData(h.settlementCode);
            t.settlement->setCurrentIndex(qMax(0, at));
        }
        for (Tab &each : m_tab)
            each.model->reload();
    });
    // Saving is possible only from here on; btnSaveClick returns at once while this is false.
    m_loaded = true;
    if (!loaded.notice.isEmpty())
        messages::info(this, loaded.notice);
    if (t.model->rowCount() > 0)
        t.view->setFocus();
}

void TF_PzModi::btnSaveClick()
{
    Tab &t = current();
    if (!m_loaded || !readyToSave(t))
        return;
    const VoucherHeader header = headerOf(t);
    SaveResult result;
    // Both the header captured at load and the one read from the tab go to the save.
    if (!guarded([&] { result = modification().save(m_original, header); }))
        return;
    if (!result) {
        showSaveRefusal(t, result);
        return;
    }
    m_returnFlag = true;
    // The saved serial is kept in m_lastLsh so printPz can find the voucher before the dialog
    // closes.
    m_lastLsh = QString::number(result.serial);
    if (m_autoPrint->isChecked())
        printPz();
    accept();
}

namespace {
// Registers the modification window under the link name modifyVoucher, so other windows open it
// with a date and serial and learn whether it was saved.
QV_LINK_WINDOW(modifyVoucher, [](const AppContext &ctx, const QString &date, int serial, QWidget *parent) {
    return TF_PzModi::run(ctx, date, serial, parent);
});
} // namespace

} // namespace qv::ui
