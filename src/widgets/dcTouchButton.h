#pragma once

#include <QAbstractButton>
#include <QColor>
#include <array>
#include <functional>

// State of one portion of a product button: 0 is the whole item, 1 to 4 its parts.
struct TButtonData {
    bool IsIncluded = false;
    // 1 single, above 1 that multiple, -1 the " LT " mark.
    int MultiPortion = 1;
    // Included by default within its group.
    bool TempIncludedDefault = false;
};

enum TtbsButtonStyle { tbsNone, tbsStandard, tbsFlat, tbsCurveOut, tbsCurveIn };
// The painting styles of the speed button the touch button is drawn as.
enum TLbButtonStyle { bsNormal, bsKDE, bsModern };

// Which colour the caption refresh gives the button.
enum class TouchCaptionColor { Unchanged, Face, Included };

struct TouchCaption {
    QString Text;
    TouchCaptionColor Color = TouchCaptionColor::Unchanged;
};

// The product side of the touch button: portions, included flags, the
// multiplier badge and the caption they give. Plain state, so the order-entry
// rules are reached without a widget.
class TdcTouchButtonState
{
public:
    TdcTouchButtonState() = default;

    bool InGrid = false;
    bool IncludedDefault = false;
    bool UseAddWord = true;
    // Type 6 never gets the "Add " prefix.
    int ButtonType = 0;
    // Shown instead of the product name while the current portion is included.
    QString TicketComment;

    // The first caption ever set; later captions never replace it.
    QString OriginalCaption() const { return FOriginalCaption; }
    void NoteCaption(const QString& caption);

    int CurrentPortionID() const { return FCurrentPortionID; }
    // False (and nothing changes) outside 0 to 4.
    bool SetCurrentPortionID(int value);
    bool Included() const { return FButtonData[FCurrentPortionID].IsIncluded; }
    // In a grid, the whole item carries its parts along.
    void SetIncluded(bool value);
    bool WholeIncluded() const { return FButtonData[0].IsIncluded; }
    bool GroupIncludedDefault() const { return FButtonData[FCurrentPortionID].TempIncludedDefault; }
    void SetGroupIncludedDefault(bool value) { FButtonData[FCurrentPortionID].TempIncludedDefault = value; }
    int CurrentMultiPortion() const { return FButtonData[FCurrentPortionID].MultiPortion; }
    void SetCurrentMultiPortion(int value) { FButtonData[FCurrentPortionID].MultiPortion = value; }
    // Outside 0 to 4: the current portion's.
    TButtonData GetButtonData(int nPortion) const;

    // 0 none; 1 to 4 how the item is split (see SetCurrentPortionSize).
    int CurrentPortionSize() const { return FPortionSize; }
    void SetCurrentPortionSize(int value);
    // Would changing to this size lose what the parts hold?
    bool HasPortionChangeConflict(int nNewPortionSize) const;

    // What the caption reads for the current portion.
    TouchCaption CaptionFor(bool enabled, int groupIndex) const;
    // The badge a button in a grid paints: empty for none. A button painted
    // up drops its multiplier.
    QString TakeBadge(bool down);

private:
    void ClearParts();

    QString FOriginalCaption;
    int FPortionSize = 0;
    int FCurrentPortionID = 0;
    std::array<TButtonData, 5> FButtonData {};
};

// The key of every on-screen keypad: a painted, flat button that never takes
// the focus. Its caption is the key's value.
class TdcTouchButton : public QAbstractButton
{
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(TdcTouchButton* Sender)>;

    explicit TdcTouchButton(QWidget* owner = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& value);
    QString OriginalCaption() const { return FState.OriginalCaption(); }

    // One handler for the first and for a fast second tap, which the platform
    // reports as a double click; a double-click handler set earlier is kept.
    void SetOnAllClick(const TNotifyEvent& handler);
    const TNotifyEvent& OnAllClick() const { return FOnClick; }
    void SetOnClick(const TNotifyEvent& handler) { FOnClick = handler; }
    void SetOnDblClick(const TNotifyEvent& handler) { FOnDblClick = handler; }

    TtbsButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TtbsButtonStyle value);
    QColor FaceColor() const { return FFaceColor; }
    // Applies the current style again.
    void SetFaceColor(const QColor& value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    bool HoverEnabled() const { return FHoverEnabled; }
    void SetHoverEnabled(bool value) { FHoverEnabled = value; }

    // The speed button underneath: its style and colours as the button style
    // left them, its group and its down state.
    TLbButtonStyle Style() const { return FStyle; }
    QColor LightColor() const { return FLightColor; }
    QColor ShadowColor() const { return FShadowColor; }
    QColor Color() const { return FColor; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value) { FGroupIndex = value; }
    bool Down() const { return FDown; }
    void SetDown(bool value);

    // Product buttons of the order-entry screens.
    TdcTouchButtonState& State() { return FState; }
    const TdcTouchButtonState& State() const { return FState; }
    bool InGrid() const { return FState.InGrid; }
    void SetInGrid(bool value) { FState.InGrid = value; }
    QColor IncludedColor() const { return FIncludedColor; }
    void SetIncludedColor(const QColor& value) { FIncludedColor = value; }
    bool IncludedDefault() const { return FState.IncludedDefault; }
    void SetIncludedDefault(bool value) { FState.IncludedDefault = value; }
    bool UseAddWord() const { return FState.UseAddWord; }
    void SetUseAddWord(bool value) { FState.UseAddWord = value; }
    int ButtonType() const { return FState.ButtonType; }
    void SetButtonType(int value) { FState.ButtonType = value; }
    QString TicketComment() const { return FState.TicketComment; }
    void SetTicketComment(const QString& value) { FState.TicketComment = value; }
    bool Included() const { return FState.Included(); }
    // Including a grouped button leaves its group's other buttons on the same
    // portion not included.
    void SetIncluded(bool value);
    bool WholeIncluded() const { return FState.WholeIncluded(); }
    bool GroupIncludedDefault() const { return FState.GroupIncludedDefault(); }
    void SetGroupIncludedDefault(bool value);
    int CurrentPortionID() const { return FState.CurrentPortionID(); }
    void SetCurrentPortionID(int value);
    int CurrentMultiPortion() const { return FState.CurrentMultiPortion(); }
    void SetCurrentMultiPortion(int value) { FState.SetCurrentMultiPortion(value); }
    int CurrentPortionSize() const { return FState.CurrentPortionSize(); }
    void SetCurrentPortionSize(int value) { FState.SetCurrentPortionSize(value); }
    TButtonData GetButtonData(int nPortion) const { return FState.GetButtonData(nPortion); }
    bool HasPortionChangeConflict(int nNewPortionSize) const
    {
        return FState.HasPortionChangeConflict(nNewPortionSize);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ApplyButtonStyle();
    void RefreshCaption();
    void Clicked();

    TdcTouchButtonState FState;
    TNotifyEvent FOnClick;
    TNotifyEvent FOnDblClick;
    TtbsButtonStyle FButtonStyle = tbsNone;
    QColor FFaceColor;
    QColor FIncludedColor;
    // Left unset at creation, as the forms set their own.
    int FBorderWidth = 0;
    bool FHoverEnabled = false;
    bool FHot = false;
    TLbButtonStyle FStyle = bsNormal;
    QColor FLightColor;
    QColor FShadowColor;
    QColor FColor;
    int FGroupIndex = 0;
    bool FDown = false;
    // The press under way is the second tap of a double click.
    bool FSecondTap = false;
};
