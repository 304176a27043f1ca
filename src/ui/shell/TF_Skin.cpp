/*
 * Lets the operator preview and store a skin. Choosing an entry in the combo applies it at once
 * through skins::apply, while btnOKClick, from the button or F5, stores the current name in the
 * account's preferences together with the operator's name and closes the dialog. Each showing
 * selects the stored skin while m_filling is set, so that selection does not re-apply a skin.
 */
#include "shell/TF_Skin.h"

#include "db/DataModule.h"
#include "db/DbError.h"
#include "session/Preferences.h"
#include "session/SessionState.h"
#include "shell/Skins.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

TF_Skin::TF_Skin(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_dm(ctx.dm()), m_skins(new QComboBox(this))
{
    setObjectName(QStringLiteral("TF_Skin"));
    setWindowTitle(QStringLiteral("更换皮肤"));
    setModal(true);
    m_skins->setObjectName(QStringLiteral("comSkin"));
    m_skins->addItems(skins::names());
    m_skins->setMaxVisibleItems(15);
    m_skins->setMinimumWidth(220);
    auto *ok = new QPushButton(QStringLiteral("确定更换"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setAutoDefault(false);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("请选择皮肤："), this));
    row->addWidget(m_skins, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(row);
    layout->addSpacing(10);
    layout->addWidget(ok, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_skins, &QComboBox::currentTextChanged, this, [this](const QString &name) {
        // m_filling is raised only during showEvent; at any other time every change of text
        // applies the skin immediately, before any OK.
        if (!m_filling)
            ChangeSkin(name);
    });
    connect(ok, &QPushButton::clicked, this, &TF_Skin::btnOKClick);
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnOK")}});
}

bool TF_Skin::ChangeSkin(const QString &name) { return skins::apply(name); }

void TF_Skin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_filling = true;
    try {
        // A stored name missing from skins::names() leaves the combo's current entry unchanged.
        const int index = m_skins->findText(preferences::skinName(m_dm.account()), Qt::MatchExactly);
        if (index >= 0)
            m_skins->setCurrentIndex(index);
    } catch (const DbError &e) {
        // A read error is reported, and m_filling is still reset below, so later choices keep
        // previewing.
        messages::error(this, e.message());
    }
    m_filling = false;
}

void TF_Skin::btnOKClick()
{
    try {
        preferences::setSkinName(m_dm.account(), m_skins->currentText(), m_ctx.session().operatorName);
    } catch (const DbError &e) {
        messages::error(this, e.message());
        // On a store failure the dialog stays open, and the previewed skin remains applied.
        return;
    }
    accept();
}

} // namespace qv::ui
