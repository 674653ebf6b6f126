/*
 * Lets a staff member pick which of their up to three titles a clock-in is for. ChoosePosition
 * reads the titles, and positionChoices drops the blank ones. showChoices labels and tags one
 * button per choice and shrinks the dialog to fit. A click stores that button's tag as the chosen
 * position and closes; all three buttons share one handler, which tells them apart by the button
 * passed in.
 */
#include "timeclock/PositionClockIn.h"

#include "data/BigMessage.h"
#include "data/CVNCommon.h"
#include "db/Database.h"
#include "widgets/ErrorHook.h"
#include "widgets/Fonts.h"
#include "widgets/ModalDialog.h"
#include "widgets/SmoothButton.h"
#include "widgets/Tag.h"
#include "widgets/WidgetFactory.h"

namespace
{

const QString kStaffTitles
    = QStringLiteral("SELECT \"Title\", \"Title 2\", \"Title 3\" FROM \"Staff\" WHERE \"Code\" = ?");

constexpr int kClientWidth = 371;
constexpr int kClientHeight = 314;

} // namespace

QList<PositionChoice> positionChoices(const QString& sTitle, const QString& sTitle2, const QString& sTitle3)
{
    QList<PositionChoice> choices;
    const QString titles[] = { sTitle, sTitle2, sTitle3 };
    for (int i = 0; i < 3; ++i) {
        // A title of only spaces is skipped, but a kept title is shown untrimmed; positions keep
        // their field number, so filling only "Title 2" gives one choice with position 2.
        if (!titles[i].trimmed().isEmpty())
            choices.append({ i + 1, titles[i] });
    }
    return choices;
}

TformPositionClockIn::TformPositionClockIn(QWidget* owner) : TouchDialog(owner)
{
    setObjectName(QStringLiteral("formPositionClockIn"));
    setWindowTitle(QStringLiteral("Choose Clock In Position"));
    setTag(this, kTagDark);
    setFixedSize(kClientWidth, kClientHeight);

    const QRect places[] = { QRect(24, 31, 322, 83), QRect(25, 121, 322, 83), QRect(24, 212, 322, 83) };
    SmoothButton** buttons[] = { &btnPosition1, &btnPosition2, &btnPosition3 };
    for (int i = 0; i < 3; ++i) {
        SmoothButton* button = makeSmoothButton(
            this, QStringLiteral("btnPosition%1").arg(i + 1), QString(), places[i], arialFont(33, QFont::Bold));
        // Each button passes itself, so the shared handler reads that button's own tag.
        connect(button, &QAbstractButton::clicked, this, guard([this, button] { btnPosition1Click(button); }));
        *buttons[i] = button;
    }

    FormCreate();
}

void TformPositionClockIn::FormCreate()
{
    ApplyColorScheme(this);
}

void TformPositionClockIn::btnPosition1Click(SmoothButton* Sender)
{
    FPositionPressed = tagOf(Sender);
    close();
}

void TformPositionClockIn::showChoices(const QList<PositionChoice>& choices)
{
    SmoothButton* const buttons[] = { btnPosition1, btnPosition2, btnPosition3 };
    SmoothButton* last = nullptr;
    for (int i = 0; i < 3; ++i) {
        const bool used = i < choices.size();
        buttons[i]->setText(used ? choices[i].title : QString());
        setTag(buttons[i], used ? choices[i].position : 0);
        buttons[i]->setVisible(used);
        if (used)
            last = buttons[i];
    }
    // The margin below the last button stays as designed.
    const int margin = kClientHeight - btnPosition3->geometry().bottom() - 1;
    setFixedSize(kClientWidth, last ? last->geometry().bottom() + 1 + margin : kClientHeight);

    centerOnOwnerScreen();
}

int ChoosePosition(const Database& db, QWidget* AOwner, const QString& code)
{
    // The dialog is built before the query, so it exists even when the lookup fails, though it is
    // then never shown.
    ModalDialog<TformPositionClockIn> form(AOwner);

    DbQuery staff(db, kStaffTitles);
    staff.bind(code).exec();
    if (!staff.next()) {
        ShowBigMessage(nullptr, QStringLiteral("No Staff found"), 2);
        return 1;
    }
    form->showChoices(positionChoices(staff.text(0), staff.text(1), staff.text(2)));
    // A dialog closed without a choice gives 1, the same as the unpressed default.
    return form.exec() ? form->FPositionPressed : 1;
}
